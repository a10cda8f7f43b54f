/*
 * Turns a board's silence or wrong output into a failure of the running test. The caller's
 * source_location is handed down unchanged, so the message names the line of the test.
 */
#include "BoardGreeting.h"

#include "SerialMonitor.h"

#include <QFileInfo>
#include <QTest>

QByteArray expectBoardToSay(const BenchHome& home, int number, const QByteArray& expected, int timeoutMs,
                            std::source_location asker)
{
    const QByteArray said = SerialMonitor::readUntil(home.boardPort(number), expected, timeoutMs);
    // A failing QVERIFY2 does a bare return, which a function returning QByteArray can't hold. The
    // lambda takes it, so the caller still gets `said` and runs on.
    [&] {
        QVERIFY2(said.contains(expected),
                 qPrintable(QStringLiteral("board %1 did not say \"%2\" (asked at %3:%4); it said:\n%5")
                                .arg(number)
                                .arg(QString::fromLatin1(expected.trimmed()),
                                     QFileInfo(QString::fromUtf8(asker.file_name())).fileName())
                                .arg(asker.line())
                                .arg(QString::fromLatin1(said).remove(u'\r'))));
    }();
    return said;
}

void expectBoardRunning(const BenchHome& home, int number, const QString& marker, int timeoutMs,
                        std::source_location asker)
{
    expectBoardToSay(home, number, BenchHome::firmwareGreeting(marker), timeoutMs, asker);
}
