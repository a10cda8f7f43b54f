#pragma once

#include "exec/ProcessRun.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

// Reads the installed tool's version with `arduino-cli version --format jsonmini`, in the background.
class ToolVersionReader : public QObject
{
    Q_OBJECT

public:
    // A version query that has not answered within `limit` is given up.
    explicit ToolVersionReader(std::chrono::milliseconds limit = std::chrono::seconds(30),
                               QObject* parent = nullptr);
    ~ToolVersionReader() override;

    // Starts the query; does nothing while one runs. `finished` follows on this thread.
    void start();
    bool isRunning() const { return m_run != nullptr; }
    // What the last finished query gave.
    const std::optional<QString>& version() const { return m_version; }

Q_SIGNALS:
    // The version, or none when the tool is missing, failed, timed out or printed something else.
    void finished(const std::optional<QString>& version);

private:
    void handleFinished(const RunOutcome& outcome);

    std::chrono::milliseconds m_limit;
    std::unique_ptr<ProcessRun> m_run;
    std::optional<QString> m_version;
};
