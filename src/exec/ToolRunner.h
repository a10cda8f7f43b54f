#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ConsoleLog;

// Runs arduino-cli with an argument vector (no shell), streams every chunk it writes into the
// console, and hands the caller the output and, on failure, an error text.
class ToolRunner : public QObject
{
    Q_OBJECT

public:
    // Called once per run on the GUI thread, after every streamed chunk of the run was logged.
    // A present error means failure.
    using Completion = std::function<void(std::optional<QString> output, std::optional<QString> error)>;

    explicit ToolRunner(ConsoleLog& console, QObject* parent = nullptr);

    // Returns at once; the run never blocks the GUI thread.
    void runArduinoCli(const QString& executable, const QStringList& arguments, Completion completion);

private:
    ConsoleLog& m_console;
};
