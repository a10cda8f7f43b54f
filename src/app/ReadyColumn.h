#pragma once

#include <QBoxLayout>
#include <QScrollArea>

class ConsolePanel;
class UploadJobTable;
class QAbstractItemModel;
class UploadJobTableModel;
class WindowState;
class WorkflowPanel;

// The window's ready screen: the three steps, the rows of the uploads (while there are any) and the
// console, in one column that scrolls when the window is too short for it, or, in a window at least
// sideBySideWidth wide, the steps on the left and the rows and the console on the right. The console
// takes the height to spare.
class ReadyColumn : public QScrollArea
{
    Q_OBJECT

public:
    ReadyColumn(WindowState& state, QAbstractItemModel& boards, UploadJobTableModel& rows,
                QWidget* parent = nullptr);

    WorkflowPanel& workflow() const { return *m_workflow; }
    UploadJobTable& jobTable() const { return *m_jobTable; }
    ConsolePanel& console() const { return *m_console; }
    bool isSideBySide() const { return m_sides->direction() == QBoxLayout::LeftToRight; }

    static constexpr int sideBySideWidth = 1000;
    static constexpr int maxStepsWidth = 400;
    // How wide the steps are beside the rows in a column `width` wide.
    static int stepsWidth(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    WorkflowPanel* m_workflow;
    UploadJobTable* m_jobTable;
    ConsolePanel* m_console;
    QBoxLayout* m_sides;
};
