#pragma once

#include <QColor>
#include <QPushButton>

// A push button drawn as white semibold text (and its icon) on a rounded, filled background:
// blue while enabled, gray while disabled.
class FilledButton : public QPushButton
{
    Q_OBJECT

public:
    static QColor enabledFill() { return QColor(0x0a, 0x6c, 0xe0); }
    static QColor disabledFill() { return QColor(0x8e, 0x8e, 0x93); }

    explicit FilledButton(const QString& text, QWidget* parent = nullptr);

    void setPadding(int horizontal, int vertical);
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize contentSize() const;

    int m_horizontalPadding{12};
    int m_verticalPadding{10};
};
