#include "BoardGreeting.h"

#include "SerialMonitor.h"

#include <QTest>

QByteArray expectBoardToSay(const BenchHome& home, int number, const QByteArray& expected, int timeoutMs)
{
    const QByteArray said = SerialMonitor::readUntil(home.boardPort(number), expected, timeoutMs);
    [&] {
        QVERIFY2(said.contains(expected),
                 qPrintable(QStringLiteral("board %1 did not say %2; it said: %3")
                                .arg(number)
                                .arg(QString::fromLatin1(expected.trimmed()), QString::fromLatin1(said))));
    }();
    return said;
}

void expectBoardRunning(const BenchHome& home, int number, const QString& marker, int timeoutMs)
{
    expectBoardToSay(home, number, BenchHome::firmwareGreeting(marker), timeoutMs);
}
