#pragma once

#include <QScrollArea>

class ConsolePanel;
class UploadJobTable;
class UploadJobTableModel;
class WindowState;
class WorkflowPanel;

// The window's ready screen: the three steps, the rows of the uploads (while there are any) and the
// console, in one column that scrolls when the window is too short for it.
class ReadyColumn : public QScrollArea
{
    Q_OBJECT

public:
    ReadyColumn(WindowState& state, UploadJobTableModel& rows, QWidget* parent = nullptr);

    WorkflowPanel& workflow() const { return *m_workflow; }
    UploadJobTable& jobTable() const { return *m_jobTable; }
    ConsolePanel& console() const { return *m_console; }

private:
    WorkflowPanel* m_workflow;
    UploadJobTable* m_jobTable;
    ConsolePanel* m_console;
};
