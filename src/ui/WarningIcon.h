#pragma once

#include "ui/StateColors.h"

#include <QColor>
#include <QWidget>

// An exclamation mark in a rounded triangle, drawn at the size of a 60-point symbol.
class WarningIcon : public QWidget
{
    Q_OBJECT

public:
    static QColor color() { return StateColors::warning(); }

    explicit WarningIcon(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
