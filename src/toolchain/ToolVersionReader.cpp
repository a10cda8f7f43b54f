/*
 * Runs one version query at a time as a child process. Holding m_run doubles as the running flag,
 * from start() until handleFinished() takes it.
 */
#include "toolchain/ToolVersionReader.h"

#include "exec/ToolCommands.h"
#include "toolchain/ToolVersion.h"

ToolVersionReader::ToolVersionReader(std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent)
    , m_limit(limit)
{}

ToolVersionReader::~ToolVersionReader() = default;

void ToolVersionReader::start()
{
    if (m_run)
        return;
    RunLimits limits;
    limits.total = m_limit;
    m_run = std::make_unique<ProcessRun>(
        ToolCommands::arduinoCli(
            {QStringLiteral("version"), QStringLiteral("--format"), QStringLiteral("jsonmini")}),
        limits);
    m_run->setCapturesOutput(true);
    connect(m_run.get(), &ProcessRun::finished, this, &ToolVersionReader::handleFinished);
    m_run->start();
}

void ToolVersionReader::handleFinished(const RunOutcome& outcome)
{
    // Emptying the member first makes isRunning() false, so a slot connected to `finished` can
    // call start() again. The local keeps the run alive while its output is read.
    const std::unique_ptr<ProcessRun> run = std::move(m_run);
    m_version = outcome.succeeded()
                    ? ToolVersion::parse(run->capturedOutput(ProcessRun::Channel::StandardOutput).toUtf8())
                    : std::nullopt;
    Q_EMIT finished(m_version);
}
