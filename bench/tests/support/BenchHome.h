#pragma once

#include "FakeHome.h"
#include "SimulatedBoard.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <map>
#include <memory>

// A temporary home prepared like a bench user's: ~/bin/arduino-cli is the bench's stand-in, and
// simulated Mega 2560 boards can be plugged in and out while the stand-in runs. HOME points here for
// the life of the object; every board still plugged in is unplugged when it goes away.
//
// Boards are numbered from 1. Board N has its own simulator, flash file and port
// (<scratch>/dev/cu.usbmodem{N}101, so board 1 is cu.usbmodem1101) and the USB serial number
// boardSerialNumber(N). Plugging it in registers its port with the stand-in
// (~/.arduino15/bench-ports/board-N.port and .usb); unplugging ends its simulator, so the port goes
// away as it does when a real board's cable is pulled. While it is plugged in, its tty hangs in the home's
// sysfs tree (sysRoot()) below the USB device of slot boardSlot(N), one port of a hub on root port 1, as
// the kernel would place it; the tree is the window's only when a test hands it sysRoot().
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
    ~BenchHome();
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    // Starts board `number` (its flash kept in this home, so plugging it in again finds the same image).
    bool plugInBoard(int number = 1);
    // Plugs in boards 1 to `count`.
    bool plugInBoards(int count);
    void unplugBoard(int number = 1);
    SimulatedBoard& board(int number = 1);
    // The port of board `number`, empty while it is not plugged in.
    QString boardPort(int number = 1) const;
    static QString boardSerialNumber(int number);
    // The USB path board `number` sits at: "1-1.N", port N of the hub on root port 1.
    static QString boardSlot(int number);
    // The sysfs tree of the boards plugged in.
    QString sysRoot() const { return m_home.scratchPath() + QStringLiteral("/sys"); }
    // Where the stand-in looks for plugged-in boards.
    QString portsFolder() const;

    // Runs ~/bin/arduino-cli with `arguments` from this thread, bounded by `timeoutMs`, in `environment`
    // (the test's own when left empty).
    ToolRun runTool(const QStringList& arguments, int timeoutMs = 60000,
                    const QProcessEnvironment& environment = {}) const;
    // Installs the AVR core through the stand-in, as an operator would with the real tool.
    bool installCore() const;

    QString path() const { return m_home.path(); }
    QString scratchPath() const { return m_home.scratchPath(); }
    QString toolPath() const { return m_home.toolPath(); }

    // The markers of the test firmware images, one image per marker.
    static QStringList firmwareMarkers();
    // The test firmware built with the marker `marker` (one of firmwareMarkers()).
    static QString firmwarePath(const QString& marker);
    // What that firmware says on UART0 when it runs.
    static QByteArray firmwareGreeting(const QString& marker);

private:
    QString portFilePath(int number) const;
    static QString portName(int number);

    FakeHome m_home;
    // Declared after the home, so boards are unplugged before the home folder goes.
    std::map<int, std::unique_ptr<SimulatedBoard>> m_boards;
};
