#pragma once

#include "FakeHome.h"

#include <QList>
#include <QString>
#include <sys/types.h>

// A desk of stand-in boards: a fake home whose arduino-cli follows files the test writes. Its watch
// prints the lines appended to ~/events as they come (each watch leaves its pid in ~/watch.pids), its
// listing is ~/listing, `version` answers 1.2.3 (or hangs while ~/version-hangs exists), and `upload`
// runs ~/upload.sh with $port set to the board's port.
class StandInDesk
{
public:
    // `tool`: another stand-in's script, for a desk whose tool misbehaves; the files are laid out the same.
    explicit StandInDesk(const QString& tool = StandInDesk::tool());

    // The tool's own script, for a test that needs to run it elsewhere.
    static QString tool();
    // What the serial discovery sends when a Mega 2560 is plugged in, and when a port goes.
    static QString megaAdded(const QString& port, const QString& serialNumber);
    static QString removed(const QString& port);

    // Replaces ~/NAME with `text`.
    void write(const QString& name, const QString& text) const;
    // Appends one event line for the watch.
    void send(const QString& event) const;
    // What `upload` does, as bash with $port set.
    void setUpload(const QString& script) const { write(QStringLiteral("upload.sh"), script); }
    QList<pid_t> watchPids() const;
    const FakeHome& home() const { return m_home; }

private:
    FakeHome m_home;
};
