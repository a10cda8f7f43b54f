#pragma once

#include "ui/StateColors.h"

#include <QColor>
#include <QPushButton>

// A push button drawn as white semibold text (and its icon) on a rounded, filled background:
// blue while enabled, gray while disabled.
class FilledButton : public QPushButton
{
    Q_OBJECT

public:
    static QColor enabledFill() { return StateColors::buttonFill(); }
    static QColor disabledFill() { return StateColors::disabledButtonFill(); }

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
