/*
 * Writes small files into a temporary folder, hands their paths to an ImageInspection and checks
 * what comes back. The cases follow one path: inspect() marks the object as busy and returns, the
 * reading happens on a thread pool, and inspected() then delivers an InspectedImage with path,
 * bytes and report. The refusal rows check the report's sentence and which bytes are kept; the
 * last three cases check that a superseded, cleared or orphaned reading announces nothing. Each
 * case makes its own inspection, but the folder is shared, so file names must differ between
 * cases.
 */
#include "firmware/ImageInspection.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <sys/stat.h>

namespace {

// The first line carries sixteen data bytes. Together with its length, address and type bytes they
// add up to 0x396, so the checksum is 0x100 - 0x96 = 0x6A; a changed byte needs a new checksum or
// the image is no longer accepted.
const QByteArray goodImage = ":100000000C9434000C9446000C9446000C9446006A\n:00000001FF\n";

} // namespace

class ImageInspectionTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Lets every reading finish and every result arrive, so a late one would show.
    static void settle()
    {
        // An idle pool is not enough: a result queued for this thread is delivered only when
        // events are processed here. A failed QVERIFY leaves this helper only, so the caller still
        // runs on.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The row for huge.hex expects "4,194,305" with comma groups, so the default locale is
        // fixed before the first inspection instead of coming from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_folder.isValid());
    }

    void readsAndChecksOnAWorkerAndAnswersOnItsOwnThread()
    {
        const QString path = write(QStringLiteral("blink.hex"), goodImage);
        ImageInspection inspection;
        QThread* answeredOn = nullptr;
        connect(&inspection, &ImageInspection::inspected, this,
                [&answeredOn] { answeredOn = QThread::currentThread(); });
        QSignalSpy inspected(&inspection, &ImageInspection::inspected);
        inspection.inspect(path);
        // No event has been processed since inspect() returned, so this is the state a caller sees
        // straight away: busy, and without an image.
        QVERIFY(inspection.isInspecting());
        QVERIFY(!inspection.image());
        QVERIFY(inspected.wait(20000));
        QCOMPARE(answeredOn, QThread::currentThread());
        QVERIFY(!inspection.isInspecting());
        QVERIFY(inspection.image());
        QCOMPARE(inspection.image()->path, path);
        QCOMPARE(inspection.image()->bytes, goodImage);
        QVERIFY(inspection.image()->report.isAccepted());
        // The size is that of the file's text, 44 + 12 = 56 bytes, not the sixteen bytes it
        // encodes.
        QCOMPARE(inspection.image()->report.sizeBytes, goodImage.size());
        QCOMPARE(inspected.count(), 1);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("missing") << "gone.hex"
                                 << "cannot read the file: No such file or directory";
        QTest::newRow("a folder named like an image") << "old.hex"
                                                      << "it is a folder, not a firmware image";
        QTest::newRow("a pipe, which would block a read") << "pipe.hex"
                                                          << "it is not a regular file";
        // One byte over the limit still rounds to 4.00 MiB, the same figure as the limit itself;
        // the exact byte count in the sentence is what tells them apart.
        QTest::newRow("larger than the limit")
            << "huge.hex"
            << "the file is too large for a Mega 2560 image (4.00 MiB, 4,194,305 bytes; "
               "the limit is 4.00 MiB)";
        QTest::newRow("just within the limit, checked as usual")
            << "limit.hex"
            << "not an Intel HEX file: line 1 does not start with ':'";
        QTest::newRow("not Intel HEX") << "notes.hex"
                                       << "not an Intel HEX file: line 1 does not start with ':'";
    }

    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        const QString path = m_folder.filePath(name);
        if (name == QStringLiteral("old.hex"))
            QVERIFY(QDir().mkpath(path));
        // Nothing ever opens the pipe for writing, so opening it to read would wait; the refusal
        // has to come from the file's type.
        if (name == QStringLiteral("pipe.hex"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        for (const auto& [file, size] :
             {std::pair{QStringLiteral("huge.hex"), ImageInspection::sizeLimit + 1},
              std::pair{QStringLiteral("limit.hex"), ImageInspection::sizeLimit}}) {
            if (name == file) {
                QFile sparse(path);
                QVERIFY(sparse.open(QIODevice::WriteOnly));
                // Resizing sets the length without writing 4 MiB. The gap reads back as zero
                // bytes, which is why limit.hex is refused for a first line without ':'.
                QVERIFY(sparse.resize(size));
            }
        }
        if (name == QStringLiteral("notes.hex"))
            write(name, "firmware notes\n");

        ImageInspection inspection;
        QSignalSpy inspected(&inspection, &ImageInspection::inspected);
        inspection.inspect(path);
        QVERIFY(inspected.wait(20000));
        QCOMPARE(inspection.image()->report.refusal, refusal);
        // A file within the limit keeps its bytes even though its content is refused; what is
        // refused before reading has none.
        if (name == QStringLiteral("limit.hex"))
            QCOMPARE(inspection.image()->bytes.size(), ImageInspection::sizeLimit);
        else if (name != QStringLiteral("notes.hex"))
            QVERIFY(inspection.image()->bytes.isEmpty());
    }

    void onlyTheLatestChoiceIsApplied()
    {
        // The first choice takes longest to read, so its result would arrive last.
        const QString slow = m_folder.filePath(QStringLiteral("slow.hex"));
        {
            // The inner scope closes the file, so its buffered bytes are on disk before inspect()
            // reads it.
            QFile file(slow);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(QByteArray(ImageInspection::sizeLimit, ':')) > 0);
        }
        const QString chosen = write(QStringLiteral("chosen.hex"), goodImage);
        ImageInspection inspection;
        QSignalSpy inspected(&inspection, &ImageInspection::inspected);
        inspection.inspect(slow);
        inspection.inspect(chosen);
        settle();
        // A count of one shows that the first result was dropped, not announced and then
        // overwritten.
        QCOMPARE(inspected.count(), 1);
        QCOMPARE(inspected.first().first().value<InspectedImage>().path, chosen);
        QCOMPARE(inspection.image()->path, chosen);
        QCOMPARE(inspection.image()->bytes, goodImage);
    }

    void clearDropsAReadingUnderWay()
    {
        const QString path = write(QStringLiteral("cleared.hex"), goodImage);
        ImageInspection inspection;
        QSignalSpy inspected(&inspection, &ImageInspection::inspected);
        inspection.inspect(path);
        inspection.clear();
        QVERIFY(!inspection.isInspecting());
        settle();
        QCOMPARE(inspected.count(), 0);
        QVERIFY(!inspection.image());
    }

    void goingAwayWhileReadingIsSafe()
    {
        const QString path = write(QStringLiteral("orphan.hex"), goodImage);
        bool answered = false;
        {
            // The inspection is destroyed at the end of this scope with its reading possibly under
            // way. The flag lives outside it, so a late answer would still have somewhere to be
            // recorded.
            ImageInspection inspection;
            connect(&inspection, &ImageInspection::inspected, this, [&answered] { answered = true; });
            inspection.inspect(path);
        }
        settle();
        QVERIFY(!answered);
    }
};

QTEST_GUILESS_MAIN(ImageInspectionTest)
#include "tst_ImageInspection.moc"
