#include "FakeHome.h"
#include "toolchain/ToolVersion.h"
#include "toolchain/ToolVersionReader.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// What arduino-cli 1.1.1 prints for `version --format jsonmini`.
const QByteArray realOutput = R"({"Application":"arduino-cli","VersionString":"1.1.1","Commit":"fa6eafcb",)"
                              R"("Status":"","Date":"2024-11-22T09:31:36Z"})"
                              "\n";

} // namespace

class ToolVersionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty expected version stands for "no result", which is safe as a marker because parse()
    // must not return an empty string either.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("version"); // empty: none

        QTest::newRow("the tool's own output") << realOutput << "1.1.1";
        QTest::newRow("a development build")
            << QByteArray(R"({"VersionString":"git-snapshot","Status":"alpha"})") << "git-snapshot";
        QTest::newRow("unknown keys and no line break")
            << QByteArray(R"({"future":{"x":[1,2]},"VersionString":"1.5.1"})") << "1.5.1";
        // The JSON object need not be on the first line; text on a line before it is passed over.
        QTest::newRow("a notice on a line before it")
            << QByteArray("A new release of Arduino CLI is available: 1.1.1 → 1.2.0\n") + realOutput
            << "1.1.1";
        // The blanks are trimmed, so " 1.0.4 " gives "1.0.4".
        QTest::newRow("blanks around the version") << QByteArray(R"({"VersionString":" 1.0.4 "})") << "1.0.4";
        QTest::newRow("empty output") << QByteArray() << "";
        QTest::newRow("the text format")
            << QByteArray("arduino-cli  Version: 1.1.1 Commit: fa6eafcb Date: 2024-11-22T09:31:36Z\n") << "";
        QTest::newRow("no VersionString") << QByteArray(R"({"Application":"arduino-cli"})") << "";
        QTest::newRow("an empty VersionString") << QByteArray(R"({"VersionString":""})") << "";
        // Only a JSON string is accepted; the number 1.1 is not converted to text.
        QTest::newRow("a number") << QByteArray(R"({"VersionString":1.1})") << "";
        // The outermost value has to be an object, even if an array holds one with the right key.
        QTest::newRow("an array of objects") << QByteArray(R"([{"VersionString":"1.1.1"}])") << "";
        // Not a raw string: moc misreads one with an odd number of quotes.
        QTest::newRow("cut off") << QByteArray("{\"VersionString\":\"1.1") << "";
        // FF is not valid in UTF-8, and the whole output is then rejected instead of yielding a
        // version with a replacement character.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"VersionString\":\"1.\xff\"}") << "";
    }

    void parse()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, version);
        const std::optional<QString> parsed = ToolVersion::parse(output);
        QCOMPARE(parsed.value_or(QString()), version);
        // value_or() alone cannot tell an empty optional from one holding an empty string, so
        // presence is compared as well.
        QCOMPARE(parsed.has_value(), !version.isEmpty());
    }

    void read_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("version"); // empty: none

        // The tool checks its own arguments and ARDUINO_LOCALE. A wrong call exits 99 or 98, which
        // ends as "no version" and fails this row.
        QTest::newRow("answers") << R"([ "$*" = "version --format jsonmini" ] || exit 99
[ "$ARDUINO_LOCALE" = en ] || exit 98
printf '%s\n' '{"Application":"arduino-cli","VersionString":"1.1.1","Commit":"fa6eafcb","Status":"","Date":"2024-11-22T09:31:36Z"}')"
                                 << "1.1.1";
        // The exit status outweighs the output: a well-formed version is discarded if the tool
        // then exits 1.
        QTest::newRow("fails, though it printed a version")
            << R"(echo '{"VersionString":"1.1.1"}'; echo 'Error: broken config' >&2; exit 1)"
            << "";
        // The same holds for a tool that prints its version and is then ended by a signal.
        QTest::newRow("killed") << R"(echo '{"VersionString":"1.1.1"}'; kill -KILL $$)"
                                << "";
        QTest::newRow("prints something else") << "echo 'Segmentation fault'"
                                               << "";
        // With exec, sleep takes the place of the script's shell, so there is no child process
        // left to outlive it when the limit strikes.
        QTest::newRow("hangs past the limit") << "exec sleep 600"
                                              << "";
    }

    void read()
    {
        QFETCH(QString, tool);
        QFETCH(QString, version);
        FakeHome home;
        home.writeTool(tool);
        // One second is far below both the 600 seconds of the hanging tool and the 20 seconds of
        // the wait, so only the reader's limit can end that row in time.
        ToolVersionReader reader(1s);
        QSignalSpy finished(&reader, &ToolVersionReader::finished);
        reader.start();
        QVERIFY(reader.isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // The first argument of the first emission, unpacked from the QVariant in which the spy
        // stores it.
        const auto delivered = finished.first().first().value<std::optional<QString>>();
        QCOMPARE(delivered.value_or(QString()), version);
        QCOMPARE(delivered.has_value(), !version.isEmpty());
        // The signal and the accessor must agree, and the reader must no longer count as running
        // once it has reported.
        QCOMPARE(reader.version(), delivered);
        QVERIFY(!reader.isRunning());
    }

    // No tool is written into the fake home, and the reader must still emit finished exactly once,
    // with nothing in it, so that a caller waiting for the signal is not left hanging.
    void toolMissing()
    {
        FakeHome home;
        ToolVersionReader reader;
        QSignalSpy finished(&reader, &ToolVersionReader::finished);
        reader.start();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().value<std::optional<QString>>(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(ToolVersionTest)
#include "tst_ToolVersion.moc"
