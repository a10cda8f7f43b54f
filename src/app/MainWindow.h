#pragma once

#include "app/ContentView.h"

#include <QMainWindow>

// The one window: titled, at least 600 x 600, holding a ContentView.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(ContentView::Dependencies dependencies = {}, QWidget* parent = nullptr);

    ContentView& contentView() { return *m_contentView; }

private:
    ContentView* m_contentView;
};
