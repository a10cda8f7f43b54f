#pragma once

#include <QPushButton>

// A push button drawn as its text alone, without a bezel, that shows its bezel while it has the focus:
// someone moving through the window with the keyboard sees where they are.
class FlatButton : public QPushButton
{
    Q_OBJECT

public:
    explicit FlatButton(const QString& text, QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
