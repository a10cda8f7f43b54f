/*
 * Builds a fake arduino-cli from one bash script and a few plain files in the fake home. The
 * default script looks at those files while it runs, so a test steers it by rewriting or appending
 * to them. Events go in through send() and come out on the watch's standard output, while watch
 * processes leave their ids for watchPids() to read back.
 */
#include "StandInDesk.h"

#include <QFile>

StandInDesk::StandInDesk(const QString& tool)
{
    m_home.writeTool(tool);
    // Both files start out empty, so a listing asked for before the test has written one succeeds
    // with no output instead of failing in cat.
    write(QStringLiteral("events"), QString());
    write(QStringLiteral("listing"), QString());
    setUpload(QStringLiteral("echo \"avrdude: writing $port\" >&2; echo 'avrdude done.  Thank you.' >&2"));
}

QString StandInDesk::tool()
{
    // exec replaces the shell, so the id written by echo $$ becomes that of tail itself, and
    // ending that process ends the watch. upload.sh is sourced rather than run as a program, which
    // lets it see $port, taken from the fifth argument.
    return QStringLiteral("case \"$1\" in\n"
                          "  board)\n"
                          "    if [ \"$3\" = --watch ]; then\n"
                          "      echo $$ >> \"$HOME/watch.pids\"\n"
                          "      exec tail -n +1 -F -s 0.05 \"$HOME/events\" 2>/dev/null\n"
                          "    fi\n"
                          "    cat \"$HOME/listing\" ;;\n"
                          "  version)\n"
                          "    [ -e \"$HOME/version-hangs\" ] && exec sleep 1000\n"
                          "    echo '{\"VersionString\":\"1.2.3\"}' ;;\n"
                          "  upload)\n"
                          "    port=\"$5\"\n"
                          "    . \"$HOME/upload.sh\" ;;\n"
                          "  *) exit 9 ;;\n"
                          "esac\n");
}

QString StandInDesk::megaAdded(const QString& port, const QString& serialNumber)
{
    // arg() replaces all occurrences of a marker, so the port fills both address and label, and
    // the serial number both its property and hardware_id.
    return QStringLiteral(
               "{\"eventType\":\"add\",\"matching_boards\":[{\"name\":\"Arduino Mega or Mega 2560\","
               "\"fqbn\":\"arduino:avr:mega\"}],\"port\":{\"address\":\"%1\",\"label\":\"%1\","
               "\"protocol\":\"serial\",\"protocol_label\":\"Serial Port (USB)\","
               "\"properties\":{\"pid\":\"0x0042\",\"serialNumber\":\"%2\",\"vid\":\"0x2341\"},"
               "\"hardware_id\":\"%2\"}}")
        .arg(port, serialNumber);
}

QString StandInDesk::removed(const QString& port)
{
    return QStringLiteral("{\"eventType\":\"remove\",\"port\":{\"address\":\"%1\",\"protocol\":\"serial\"}}")
        .arg(port);
}

void StandInDesk::write(const QString& name, const QString& text) const
{
    QFile file(m_home.path() + u'/' + name);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.toUtf8());
}

void StandInDesk::send(const QString& event) const
{
    QFile file(m_home.path() + QStringLiteral("/events"));
    file.open(QIODevice::WriteOnly | QIODevice::Append);
    file.write(event.toUtf8() + '\n');
}

QList<pid_t> StandInDesk::watchPids() const
{
    QFile file(m_home.path() + QStringLiteral("/watch.pids"));
    QList<pid_t> pids;
    // Without the file no watch has started, and the list stays empty. Ids remain listed after
    // their process has ended. The empty piece after the last newline is skipped, as it would
    // otherwise read as pid 0.
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                pids.append(pid_t(line.trimmed().toInt()));
        }
    }
    return pids;
}
