#pragma once

#include <QColor>
#include <QWidget>

// An exclamation mark in a rounded triangle, drawn at the size of a 60-point symbol.
class WarningIcon : public QWidget
{
    Q_OBJECT

public:
    static QColor color() { return QColor(0xff, 0x95, 0x00); }

    explicit WarningIcon(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
