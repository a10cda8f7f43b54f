#pragma once

#include <QWidget>

// What the window shows while the presence check of arduino-cli runs: a spinner and a line.
class CheckingView : public QWidget
{
    Q_OBJECT

public:
    explicit CheckingView(QWidget* parent = nullptr);
};
