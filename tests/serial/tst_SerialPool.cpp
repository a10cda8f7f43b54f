/*
 * Exercises pools of serial numbers whose state lives in a file in a record folder, so several
 * pool objects, threads and programs can draw on one pool. A number is reserved first and then
 * settled as used, released or void, and the tests follow what each step does to the next number
 * and to the counts. They go on to reservations left behind by ended programs, takers working at
 * the same time, pools whose numbers overlap, and number files. Each test or row has a temporary
 * folder of its own, so no state passes from one to another.
 */
#include "serial/SerialPool.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Both bounds belong to the pool, so 1000 to 1999 is 1000 numbers. The address is the one
// serial_pool_taker uses, which the test with several programs depends on.
SerialNumberScheme range(quint64 first, quint64 last)
{
    SerialNumberScheme scheme;
    scheme.address = 0x3D000;
    scheme.first = first;
    scheme.last = last;
    return scheme;
}

SerialNumberScheme ascii(const QString& prefix, int width, quint64 first, quint64 last)
{
    SerialNumberScheme scheme = range(first, last);
    scheme.format = SerialNumberScheme::Format::Ascii;
    scheme.prefix = prefix;
    scheme.width = width;
    return scheme;
}

// Changes the address of a copy and nothing else, so a row can place the same numbers somewhere
// else in the flash.
SerialNumberScheme at(quint32 address, SerialNumberScheme scheme)
{
    scheme.address = address;
    return scheme;
}

// The numbers of serials.txt, a file in the record folder.
SerialNumberScheme listed()
{
    // The bounds are left at 0 because the numbers come from the file; 0 itself is not on offer.
    SerialNumberScheme scheme = range(0, 0);
    scheme.numberFile = u"serials.txt"_qs;
    return scheme;
}

} // namespace

Q_DECLARE_METATYPE(SerialNumberScheme)

class TestSerialPool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Steps on one pool: "r" reserves (the number expected after it, or "empty"), "u N" uses, "l N"
    // releases, "v N" voids, "n" opens the pool anew over the same file.
    void handsOutNumbers_data()
    {
        // The column left is the count once all steps have run. Reserved, used and void numbers
        // are all missing from it.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<QList<quint64>>("voided");
        // Two used and one still reserved leave 997 of 1000.
        QTest::newRow("in order") << QStringList{"r 1000", "r 1001", "u 1000", "u 1001", "r 1002"}
                                  << qint64(997) << QList<quint64>{};
        // 1002 is released before 1001, yet 1001 goes out first: the lowest free number is chosen,
        // not the one released first. At the end 1000 to 1003 are out, which leaves 996.
        QTest::newRow("released goes out again, lowest first")
            << QStringList{"r 1000", "r 1001", "r 1002", "l 1002", "l 1001", "r 1001", "r 1002", "r 1003"}
            << qint64(996) << QList<quint64>{};
        QTest::newRow("void never comes back")
            << QStringList{"r 1000", "v 1000", "r 1001", "l 1001", "r 1001"} << qint64(998)
            << QList<quint64>{1000};
        // Releasing a used number reports no error but changes nothing, so the next number is 1001
        // and not 1000 again.
        QTest::newRow("a settled number is settled once")
            << QStringList{"r 1000", "u 1000", "l 1000", "r 1001"} << qint64(998) << QList<quint64>{};
        QTest::newRow("a second run continues the pool")
            << QStringList{"r 1000", "u 1000", "n", "r 1001"} << qint64(998) << QList<quint64>{};
    }
    void handsOutNumbers()
    {
        QFETCH(QStringList, steps);
        QFETCH(qint64, left);
        QFETCH(QList<quint64>, voided);
        QTemporaryDir folder;
        // Held by pointer so that step "n" can replace it. The new pool is built before the old
        // one is destroyed, so for a moment two objects stand over the same file.
        auto pool = std::make_unique<SerialPool>(range(1000, 1999), folder.path());
        for (const QString& step : steps) {
            const QStringList words = step.split(u' ');
            // Step "n" has no second word; value(1) then gives an empty text and the number 0,
            // which that step does not use.
            const quint64 number = words.value(1).toULongLong();
            if (words[0] == u"r") {
                const SerialPool::Reserved reserved = pool->reserve();
                // The error is compared first, so a failing reservation shows its sentence and not
                // just a missing number.
                QCOMPARE(reserved.error, QString());
                QCOMPARE(reserved.number, std::optional(number));
            } else if (words[0] == u"u") {
                // An empty optional means success here; a sentence would be the error.
                QCOMPARE(pool->use(number), std::nullopt);
            } else if (words[0] == u"l") {
                QCOMPARE(pool->release(number), std::nullopt);
            } else if (words[0] == u"v") {
                QCOMPARE(pool->voidNumber(number), std::nullopt);
            } else {
                pool = std::make_unique<SerialPool>(range(1000, 1999), folder.path());
            }
        }
        QCOMPARE(pool->counts().left, left);
        QCOMPARE(pool->voidNumbers(), voided);
    }

    // Numbers held by a program that has ended may already be on a board, so the pool must void
    // them instead of handing them out again.
    void reservationOfAnEndedProgramIsVoid()
    {
        QTemporaryDir folder;
        {
            // A program that reserved and was then killed: its identity names no running process.
            SerialPool crashed(range(1, 10), folder.path());
            // Set before the first reservation, so that both numbers are held under this identity
            // and not under that of the running test.
            crashed.setOwner("999999999 12345");
            QCOMPARE(crashed.reserve().number, std::optional<quint64>(1));
            QCOMPARE(crashed.reserve().number, std::optional<quint64>(2));
        }
        SerialPool next(range(1, 10), folder.path());
        // Two things happen in this one call: 1 and 2 are found abandoned and become void, and 3
        // is handed out as the lowest number still free.
        QCOMPARE(next.reserve().number, std::optional<quint64>(3));
        QCOMPARE(next.voidNumbers(), (QList<quint64>{1, 2}));
        // Its late settling cannot bring the number back.
        SerialPool late(range(1, 10), folder.path());
        // The release reports success without effect; the proof is the next reservation, which
        // gives 4 and not 1.
        QCOMPARE(late.release(1), std::nullopt);
        QCOMPARE(next.reserve().number, std::optional<quint64>(4));
        const SerialPool::Counts counts = next.counts();
        // The ten numbers add up: 1 and 2 void, 3 and 4 reserved, 5 to 10 left.
        QCOMPARE(counts.voided, 2);
        QCOMPARE(counts.reserved, 2);
        QCOMPARE(counts.left, 6);
    }

    // The counterpart of the ended program: both pools belong to this running process, so opening
    // the second must leave the first one's reservation alone.
    void reservationOfARunningProgramStays()
    {
        QTemporaryDir folder;
        SerialPool window(range(1, 10), folder.path());
        QCOMPARE(window.reserve().number, std::optional<quint64>(1));
        SerialPool commandLine(range(1, 10), folder.path());
        QCOMPARE(commandLine.reserve().number, std::optional<quint64>(2));
        QCOMPARE(commandLine.counts().reserved, 2);
        QCOMPARE(commandLine.voidNumbers(), QList<quint64>{});
    }

    void boardsAtOnceTakeDistinctNumbers()
    {
        QTemporaryDir folder;
        constexpr int boards = 24;
        QList<QFuture<SerialPool::Reserved>> taken;
        for (int i = 0; i < boards; ++i) {
            // Each task opens its own pool and holds its own copy of the path, so the tasks meet
            // only in the folder's files and not in an object shared between threads.
            taken.append(QtConcurrent::run([path = folder.path()] {
                SerialPool pool(range(1, 100), path);
                return pool.reserve();
            }));
        }
        QSet<quint64> numbers;
        for (QFuture<SerialPool::Reserved>& future : taken) {
            // Waits for the task to finish, so all 24 reservations are made before the set is
            // measured.
            const SerialPool::Reserved reserved = future.result();
            QCOMPARE(reserved.error, QString());
            numbers.insert(*reserved.number);
        }
        // A set drops duplicates, so 24 entries mean that no number went out twice.
        QCOMPARE(numbers.size(), boards);
        // The pool objects are gone but the process still runs, so the 24 reservations stand and
        // 76 numbers are left.
        QCOMPARE(SerialPool(range(1, 100), folder.path()).counts().left, 100 - boards);
    }

    // The window and a command-line station share a record folder: programs taking numbers at the same
    // time never get one number twice, and together they use the pool up exactly.
    void programsAtOnceTakeDistinctNumbers()
    {
        QTemporaryDir folder;
        // QProcess cannot be copied, while a QList needs elements that can be; shared pointers
        // also keep the processes alive until their output is read.
        QList<std::shared_ptr<QProcess>> takers;
        for (int i = 0; i < 4; ++i) {
            auto taker = std::make_shared<QProcess>();
            // SERIAL_POOL_TAKER is a string literal supplied by the build, the path of the helper
            // program. Four takers with 25 numbers each come to exactly the 100 of the pool.
            taker->start(QStringLiteral(SERIAL_POOL_TAKER), {folder.path(), QStringLiteral("25")});
            takers.append(taker);
        }
        QSet<quint64> numbers;
        for (const std::shared_ptr<QProcess>& taker : takers) {
            // All four were started before the first wait, so they run side by side although they
            // are collected one after another.
            QVERIFY(taker->waitForFinished(60000));
            // The taker ends with 1 when a reservation or a use fails, so 0 means it got all 25 of
            // its numbers.
            QCOMPARE(taker->exitCode(), 0);
            for (const QByteArray& line : taker->readAllStandardOutput().split('\n')) {
                if (line.isEmpty())
                    continue;
                const quint64 number = line.toULongLong();
                QVERIFY2(!numbers.contains(number), line.constData());
                numbers.insert(number);
            }
        }
        QCOMPARE(numbers.size(), 100);
        // Finds the takers' pool only because the scheme is the same as theirs, 1 to 100 at
        // 0x3D000. They use each number they reserve, so all 100 count as used and none as merely
        // reserved.
        const SerialPool::Counts counts = SerialPool(range(1, 100), folder.path()).counts();
        QCOMPARE(counts.left, 0);
        QCOMPARE(counts.used, 100);
    }

    void endOfThePool()
    {
        QTemporaryDir folder;
        SerialPool pool(range(5, 6), folder.path());
        QCOMPARE(pool.reserve().number, std::optional<quint64>(5));
        QCOMPARE(pool.reserve().number, std::optional<quint64>(6));
        // Running out sets poolEmpty and a sentence together, so a caller can tell it from other
        // errors without comparing text.
        const SerialPool::Reserved none = pool.reserve();
        QVERIFY(none.poolEmpty);
        QCOMPARE(none.number, std::nullopt);
        QCOMPARE(none.error, u"No serial numbers are left in the pool 5 to 6."_qs);
        QCOMPARE(pool.counts().left, 0);
        // An empty pool is not closed for good: a release makes it give numbers again.
        QCOMPARE(pool.release(6), std::nullopt);
        QCOMPARE(pool.counts().left, 1);
        QCOMPARE(pool.reserve().number, std::optional<quint64>(6));
    }

    // A second scheme in the same record folder (a range typed anew, a number file) whose numbers meet
    // those another scheme's pool has handed out would give one number to two boards.
    void numbersOfAnotherPoolAreNeverHandedOutAgain_data()
    {
        QTest::addColumn<SerialNumberScheme>("earlier");
        QTest::addColumn<bool>("earlierHandedOut");
        QTest::addColumn<SerialNumberScheme>("later");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a range widened") << range(1000, 1999) << true << range(1000, 2999) << true;
        QTest::newRow("a range inside") << range(1000, 1999) << true << range(1500, 1600) << true;
        // Only 1999 is in both ranges; one common number is enough to refuse.
        QTest::newRow("ranges sharing one end") << range(1000, 1999) << true << range(1999, 2999) << true;
        QTest::newRow("the next range") << range(1000, 1999) << true << range(2000, 2999) << false;
        QTest::newRow("a range before") << range(1000, 1999) << true << range(1, 999) << false;
        // It is the handing out that claims numbers, so a pool that was merely opened does not
        // block another.
        QTest::newRow("an earlier pool that handed out nothing")
            << range(1000, 1999) << false << range(1000, 2999) << false;
        // A different address does not make the numbers different: the same number could still go
        // to two boards.
        QTest::newRow("the number elsewhere in the flash")
            << range(1000, 1999) << true << at(0x3C000, range(1000, 1999)) << true;
        // Without a prefix, text digits stand for the same numbers as uint32le, and 1500 to 1999
        // are in both pools.
        QTest::newRow("the same digits as text")
            << range(1000, 1999) << true << ascii({}, 8, 1500, 2500) << true;
        // VT-00000050 and VT-000050 are different texts, but the prefix and the number agree, so
        // they count as the same.
        QTest::newRow("another width")
            << ascii(u"VT-"_qs, 8, 1, 99) << true << ascii(u"VT-"_qs, 6, 50, 60) << true;
        QTest::newRow("another prefix")
            << ascii(u"VT-"_qs, 8, 1, 99) << true << ascii(u"VX-"_qs, 8, 1, 99) << false;
        // Of the file's numbers only 1500 falls within 1000 to 1999.
        QTest::newRow("a file with a number of the range") << range(1000, 1999) << true << listed() << true;
        QTest::newRow("a range with a number of the file") << listed() << true << range(700, 700) << true;
        // 4 to 8 lies between the listed 3 and 9. The listed numbers themselves must be compared,
        // not the span from the smallest to the largest.
        QTest::newRow("a range beside the file's numbers") << listed() << true << range(4, 8) << false;
    }
    void numbersOfAnotherPoolAreNeverHandedOutAgain()
    {
        QFETCH(SerialNumberScheme, earlier);
        QFETCH(bool, earlierHandedOut);
        QFETCH(SerialNumberScheme, later);
        QFETCH(bool, refused);
        QTemporaryDir folder;
        QFile numbers(folder.filePath(u"serials.txt"_qs));
        QVERIFY(numbers.open(QIODevice::WriteOnly));
        numbers.write("700\n3\n9\n1500\n");
        // Closing writes the buffered numbers to disk before a pool reads the file.
        numbers.close();
        SerialPool first(earlier, folder.path());
        QCOMPARE(first.counts().error, QString());
        if (earlierHandedOut) {
            const SerialPool::Reserved taken = first.reserve();
            QVERIFY2(taken.number, qPrintable(taken.error));
            QCOMPARE(first.use(*taken.number), std::nullopt);
        }
        SerialPool second(later, folder.path());
        const SerialPool::Reserved taken = second.reserve();
        if (!refused) {
            QVERIFY2(taken.number, qPrintable(taken.error));
            // The one earlier pool that had handed out nothing meets these numbers: now it stands aside.
            if (!earlierHandedOut)
                QCOMPARE(first.reserve().number, std::nullopt);
            return;
        }
        QCOMPARE(taken.number, std::nullopt);
        // The refusal has to be distinguishable from a pool that has run out, although neither
        // gives a number.
        QVERIFY(!taken.poolEmpty);
        // The four texts go in with a single arg call, which fills all places in one pass, so a
        // percent sign in the folder's path is not mistaken for a place marker.
        const QString sentence =
            u"The serial numbers %1 overlap those of another pool in %2 that has handed numbers out (%3, "
            u"kept in "
            u"%4): one number could go to two boards. Choose numbers that do not overlap."_qs.arg(
                later.poolText(), folder.path(), earlier.poolText(), earlier.poolFileName());
        QCOMPARE(taken.error, sentence);
        // Asking for the counts reports the same conflict, so it can be seen without trying to
        // reserve.
        QCOMPARE(second.counts().error, sentence);
        // Nothing of the refused pool is kept, and the pool that came first goes on.
        QVERIFY(!QFile::exists(second.stateFilePath()));
        // The earlier pool must not be blocked in turn by the later one that was refused.
        const SerialPool::Reserved next = first.reserve();
        QVERIFY2(next.number, qPrintable(next.error));
    }

    void numbersFromAFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<quint64>>("handedOut");
        QTest::addColumn<QString>("error");
        // Blank lines, surrounding spaces and a carriage return are passed over, and the numbers
        // go out as listed, 700 before 3, not sorted as in a range.
        QTest::newRow("in the file's order")
            << QByteArray("700\n3\n\n  9  \r\n") << QList<quint64>{700, 3, 9} << QString();
        // The 7 on the first line is good, yet nothing is handed out: one bad line stops the whole
        // file. The place marker in the sentence is filled with the file's path when compared.
        QTest::newRow("not a number")
            << QByteArray("7\nx1\n") << QList<quint64>{}
            << "The serial number file %1, line 2: \"x1\" is not a number this scheme can write.";
        QTest::newRow("listed twice") << QByteArray("7\n8\n7\n") << QList<quint64>{}
                                      << "The serial number file %1, line 3: 7 is listed twice.";
    }
    void numbersFromAFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<quint64>, handedOut);
        QFETCH(QString, error);
        QTemporaryDir folder;
        QFile numbers(folder.filePath(u"serials.txt"_qs));
        QVERIFY(numbers.open(QIODevice::WriteOnly));
        numbers.write(file);
        numbers.close();
        SerialNumberScheme scheme = range(0, 0);
        scheme.numberFile = u"serials.txt"_qs;
        SerialPool pool(scheme, folder.path());
        for (const quint64 number : handedOut)
            QCOMPARE(pool.reserve().number, std::optional(number));
        // One reservation beyond those expected: for a good file it must find the pool exhausted,
        // for a bad one it is the first try and must give the file's error.
        const SerialPool::Reserved last = pool.reserve();
        QCOMPARE(last.number, std::nullopt);
        // An exhausted pool is named as the scheme names it, by the relative file name, while a
        // fault in the file is reported with its full path in the folder.
        QCOMPARE(last.error, error.isEmpty() ? u"No serial numbers are left in the pool serials.txt."_qs
                                             : error.arg(numbers.fileName()));
    }
};

QTEST_GUILESS_MAIN(TestSerialPool)
#include "tst_SerialPool.moc"
