#pragma once

#include "app/SystemFileActions.h"

#include <QObject>
#include <QString>
#include <functional>

class ConsoleLog;

// What the window does with files on the operator's request: saves the transcript shown, and opens the
// folder of the upload record. Both touch the disk off the GUI thread; how it went is a console line, and
// a failure an error alert too.
class WindowFileActions : public QObject
{
    Q_OBJECT

public:
    WindowFileActions(ConsoleLog& console, SaveFileChooser chooser, UrlOpener opener,
                      QObject* parent = nullptr);

    // Writes `transcript` to a file the operator chooses.
    void saveTranscript(const QString& transcript);
    // Writes the upload record at `recordPath` to a file the operator chooses: a spreadsheet file when its
    // name ends in ".xlsx", else CSV. An export that had to leave unreadable lines out says so, in an alert
    // too.
    void exportUploadRecord(const QString& recordPath);
    // Writes the fleet report's CSV to a file the operator chooses.
    void exportFleetReport(const QByteArray& csv);
    // Shows `folder`, creating it if needed.
    void openFolder(const QString& folder);

Q_SIGNALS:
    void failed(const QString& message);

private:
    ConsoleLog& m_console;
    SaveFileChooser m_chooser;
    UrlOpener m_opener;
};
