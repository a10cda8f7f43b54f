#pragma once

#include "FakeHome.h"
#include "SimulatedBoard.h"

#include <QStringList>

// A temporary home prepared like a bench user's: ~/bin/arduino-cli is the bench's stand-in and the
// simulated Mega 2560 is plugged in. HOME points here for the life of the object.
class BenchHome
{
public:
    struct ToolRun
    {
        bool finished = false;
        int exitCode = -1;
        QString standardOutput;
        QString standardError;
        qint64 elapsedMs = 0;
    };

    BenchHome();

    // Starts the simulated board (its flash kept in this home, so a second start finds the same image).
    bool plugInBoard();
    void unplugBoard() { m_board.stop(); }
    SimulatedBoard& board() { return m_board; }
    QString boardPort() const { return m_board.portPath(); }

    // Runs ~/bin/arduino-cli with `arguments` from this thread, bounded by `timeoutMs`.
    ToolRun runTool(const QStringList& arguments, int timeoutMs = 60000) const;
    // Installs the AVR core through the stand-in, as an operator would with the real tool.
    bool installCore() const;

    QString path() const { return m_home.path(); }
    QString scratchPath() const { return m_home.scratchPath(); }
    QString toolPath() const { return m_home.toolPath(); }

    // The test firmware built with the marker `marker` ("alpha" or "bravo").
    static QString firmwarePath(const QString& marker);
    // What that firmware says on UART0 when it runs.
    static QByteArray firmwareGreeting(const QString& marker);

private:
    FakeHome m_home;
    SimulatedBoard m_board;
};
