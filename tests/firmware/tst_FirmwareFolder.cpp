/*
 * Drives one FirmwareFolder through real temporary folders and checks what its signals would make
 * a window show. A test creates files, picks the folder through a stubbed chooser or calls
 * loadHexFiles directly, lets the event loop run until the listing arrives, then compares the
 * collected state with the expected paths. The FirmwareFolder object and its connections last for
 * the whole run, while the collected state is cleared before each test. Listings finish
 * asynchronously, so a result can be checked only after the event loop has run.
 */
#include "firmware/FirmwareFolder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// Creates `entries` under `folder`: a name ending in "/" is a folder, "a/b.hex" a nested file.
void populate(const QString& folder, const QStringList& entries)
{
    // A failed QVERIFY returns from this helper only; the calling test records the failure but
    // runs on.
    for (const QString& entry : entries) {
        const QString path = folder + u'/' + entry;
        if (entry.endsWith(u'/')) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        // Creates missing parents, so "old.hex/inner.hex" first makes the folder old.hex. An
        // existing folder is no error, which lets a test add files to a folder in several steps or
        // bring back a removed one.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    }
}

// Keeps the order of the names, because the comparisons check the order of the listing as well as
// its content.
QStringList inFolder(const QString& folder, const QStringList& names)
{
    QStringList paths;
    for (const QString& name : names)
        paths.append(folder + u'/' + name);
    return paths;
}

} // namespace

class FirmwareFolderTest : public QObject
{
    Q_OBJECT

    // What a window following the folder's reports would show.
    struct Shown
    {
        // Stays empty until folderChosen arrives; it can differ from the folder of the files after
        // a failed listing.
        std::optional<QString> folder;
        QStringList files;
        std::optional<QString> image;
        QString error;
    };
    // Written by the slots connected in initTestCase, and by tests that need a starting state.
    Shown m_shown;
    // What the stubbed chooser returns next; nullopt stands for a cancelled dialog.
    std::optional<QString> m_nextChoice;
    QString m_chooserMessage;
    // Declared after the two members its callback uses, so it is destroyed before them.
    FirmwareFolder m_folder{[this](const QString& message) {
        m_chooserMessage = message;
        return m_nextChoice;
    }};

    // Chooses `folder` through the chooser and waits until its listing has been applied.
    void choose(const QString& folder)
    {
        // The spy has to exist before the selection starts, or a signal sent early would go
        // uncounted.
        QSignalSpy loaded(&m_folder, &FirmwareFolder::hexFilesLoaded);
        m_nextChoice = folder;
        m_folder.selectHexDirectory();
        // Runs the event loop, which delivers the result. An unreadable folder must end in
        // hexFilesLoaded too, since its test also waits here.
        QVERIFY(loaded.wait(20000));
    }

private Q_SLOTS:
    // Runs once before the first test. Connecting in init() instead would add another set of slots
    // for each test.
    void initTestCase()
    {
        connect(&m_folder, &FirmwareFolder::folderChosen, this,
                [this](const QString& folder) { m_shown.folder = folder; });
        connect(&m_folder, &FirmwareFolder::listed, this,
                [this](const QStringList& files, const std::optional<QString>& chosen) {
                    // Both values are replaced together, so a listing without a choice also clears
                    // the image shown before.
                    m_shown.files = files;
                    m_shown.image = chosen;
                });
        connect(&m_folder, &FirmwareFolder::failed, this,
                [this](const QString& message) { m_shown.error = message; });
        // Leaves the image alone: a relisting carries files only.
        connect(&m_folder, &FirmwareFolder::relisted, this,
                [this](const QStringList& files) { m_shown.files = files; });
    }

    // Runs before each test and each data row. Only the shown state is reset; m_folder still has
    // the folder chosen last.
    void init() { m_shown = {}; }

    void listsDirectHexEntriesInNaturalOrder_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("listed");
        const QString nfdE = QStringLiteral("e\u0301.hex");
        const QString emoji = QStringLiteral("\U0001F600.hex");
        const QString privateUse = QStringLiteral("\uE000.hex");

        QTest::newRow("mixed case, other files left out")
            << QStringList{"b.hex", "A.HEX", "c.Hex", "notes.txt", "fw.hex.bak"}
            << QStringList{"A.HEX", "b.hex", "c.Hex"};
        // The folder old.hex is listed by its own name, but inner.hex inside it is not.
        QTest::newRow("hidden entry and a folder named .hex, nothing nested")
            << QStringList{"._fw.hex", "old.hex/", "old.hex/inner.hex", "sub/nested.hex", "main.hex"}
            << QStringList{"._fw.hex", "main.hex", "old.hex"};
        // fw2 comes before fw10 because 2 is less than 10. The decomposed e sorts as U+00E9, after
        // Z, and the emoji U+1F600 follows U+E000, although its first UTF-16 unit, 0xD83D, is
        // smaller.
        QTest::newRow("as a person counts, then by code point")
            << QStringList{"fw2.hex", "alpha.hex", emoji, "fw10.hex", nfdE, "Zeta.hex", privateUse, "f.hex"}
            << QStringList{"alpha.hex", "f.hex", "fw2.hex", "fw10.hex", "Zeta.hex", nfdE, privateUse, emoji};
        QTest::newRow("no hex entry") << QStringList{"readme.md", "build/"} << QStringList{};
    }

    void listsDirectHexEntriesInNaturalOrder()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, listed);
        const QTemporaryDir dir;
        populate(dir.path(), entries);

        choose(dir.path());
        QCOMPARE(m_shown.folder, std::optional<QString>(dir.path()));
        QCOMPARE(m_shown.files, inFolder(dir.path(), listed));
        // The rows list either no entry or several, so no single image can be preselected.
        QVERIFY(!m_shown.image);
        QVERIFY(m_shown.error.isEmpty());
        QCOMPARE(m_chooserMessage, QStringLiteral("Select the directory containing .hex files"));
    }

    void onlyASingleImageIsSelected()
    {
        const QTemporaryDir single;
        populate(single.path(), {"notes.txt", "blink.hex"});
        choose(single.path());
        QCOMPARE(m_shown.image, std::optional<QString>(single.path() + QStringLiteral("/blink.hex")));

        // Two images: the earlier choice is dropped, also when the same folder is chosen again.
        const QTemporaryDir two;
        populate(two.path(), {"a.hex", "b.hex"});
        choose(two.path());
        QVERIFY(!m_shown.image);
        // Stands in for a user picking b.hex. Without it the image would already be empty, and the
        // second choose() would prove nothing.
        m_shown.image = two.path() + QStringLiteral("/b.hex");
        choose(two.path());
        QVERIFY(!m_shown.image);
        QCOMPARE(m_shown.files.size(), 2);
    }

    void cancellingChangesNothing()
    {
        // Seeds only the shown state, so any signal sent after the cancelled dialog would
        // overwrite these values.
        m_shown.folder = QStringLiteral("/firmware");
        m_shown.files = {QStringLiteral("/firmware/a.hex"), QStringLiteral("/firmware/b.hex")};
        m_shown.image = QStringLiteral("/firmware/b.hex");
        QSignalSpy loaded(&m_folder, &FirmwareFolder::hexFilesLoaded);

        m_nextChoice = std::nullopt;
        m_folder.selectHexDirectory();
        // Gives a wrongly started listing time to arrive before its absence is checked.
        QTest::qWait(200);
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(m_shown.folder, std::optional<QString>(QStringLiteral("/firmware")));
        QCOMPARE(m_shown.files.size(), 2);
        QCOMPARE(m_shown.image, std::optional<QString>(QStringLiteral("/firmware/b.hex")));
    }

    void unreadableFolderKeepsThePreviousList_data()
    {
        QTest::addColumn<QString>("entry"); // what the chosen path is, inside a scratch folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("removed") << ""
                                 << "No such file or directory";
        QTest::newRow("a file, not a folder") << "plain.hex"
                                              << "Not a directory";
    }

    void unreadableFolderKeepsThePreviousList()
    {
        QFETCH(QString, entry);
        QFETCH(QString, reason);
        const QTemporaryDir previous;
        populate(previous.path(), {"keep.hex"});
        choose(previous.path());

        const QTemporaryDir scratch;
        // Nothing creates this path, so listing it fails; the other row points at a plain file
        // instead.
        QString chosen = scratch.path() + QStringLiteral("/gone");
        if (!entry.isEmpty()) {
            populate(scratch.path(), {entry});
            chosen = scratch.path() + u'/' + entry;
        }
        choose(chosen);
        QCOMPARE(m_shown.error, "Failed to read directory: " + reason);
        // The new folder is reported even though it cannot be read, while files and image stay
        // those of the previous one.
        QCOMPARE(m_shown.folder, std::optional<QString>(chosen));
        QCOMPARE(m_shown.files, QStringList{previous.path() + QStringLiteral("/keep.hex")});
        QCOMPARE(m_shown.image, std::optional<QString>(previous.path() + QStringLiteral("/keep.hex")));
    }

    void imagesComeAndGoInTheChosenFolder()
    {
        QTemporaryDir chosen;
        populate(chosen.path(), {"fw-10.hex", "notes.txt"});
        choose(chosen.path());
        // Kept as the old path on purpose: the file is renamed below, and the image must still
        // name it afterwards.
        const QString only = chosen.path() + QStringLiteral("/fw-10.hex");
        QCOMPARE(m_shown.image, std::optional<QString>(only));
        QSignalSpy relisted(&m_folder, &FirmwareFolder::relisted);

        populate(chosen.path(), {"fw-2.hex"});
        // Retries while running the event loop, since the change is noticed some time after the
        // file is written.
        QTRY_COMPARE(m_shown.files, inFolder(chosen.path(), {"fw-2.hex", "fw-10.hex"}));
        QVERIFY(QFile::rename(only, chosen.path() + QStringLiteral("/fw-1.hex")));
        QTRY_COMPARE(m_shown.files, inFolder(chosen.path(), {"fw-1.hex", "fw-2.hex"}));
        QVERIFY(QFile::remove(chosen.path() + QStringLiteral("/fw-2.hex")));
        QTRY_COMPARE(m_shown.files, inFolder(chosen.path(), {"fw-1.hex"}));
        // A build writing many at once: all of them, in the order a person counts.
        QStringList burst{"fw-1.hex"};
        // Adds fw-2 to fw-40. With fw-1 already there, mid(1) skips it and the expected list has
        // 40 names.
        for (int i = 2; i <= 40; ++i)
            burst.append(QStringLiteral("fw-%1.hex").arg(i));
        populate(chosen.path(), burst.mid(1));
        QTRY_COMPARE(m_shown.files, inFolder(chosen.path(), burst));
        // The first listing's choice was the only image; listing again chooses nothing.
        QCOMPARE(m_shown.image, std::optional<QString>(only));

        // The folder removed says nothing; made again by the next build, its images come back.
        QVERIFY(QDir(chosen.path()).removeRecursively());
        // Lets the removal be noticed while the folder is still absent, rather than merged with
        // its return.
        QTest::qWait(500);
        populate(chosen.path(), {"fw-3.hex"});
        QTRY_COMPARE_WITH_TIMEOUT(m_shown.files, inFolder(chosen.path(), {"fw-3.hex"}), 10000);
        QVERIFY(m_shown.error.isEmpty());
        // ... and it is watched again.
        populate(chosen.path(), {"fw-5.hex"});
        QTRY_COMPARE(m_shown.files, inFolder(chosen.path(), {"fw-3.hex", "fw-5.hex"}));
        // A lower bound, because the number of relistings depends on how the changes are grouped
        // in time.
        QVERIFY(relisted.count() >= 5);

        // Another folder chosen, the first is no longer followed.
        const QTemporaryDir other;
        populate(other.path(), {"other.hex"});
        choose(other.path());
        // Counted after the switch, so relistings of the first folder before it do not matter.
        const int before = relisted.count();
        populate(chosen.path(), {"fw-4.hex"});
        QTest::qWait(1000);
        QCOMPARE(relisted.count(), before);
        QCOMPARE(m_shown.files, inFolder(other.path(), {"other.hex"}));
    }

    void onlyTheLatestListingIsApplied()
    {
        QTemporaryDir large;
        QStringList many;
        // Enough entries that the first listing is likely still running when the second is
        // requested.
        for (int i = 0; i < 3000; ++i)
            many.append(QStringLiteral("fw%1.hex").arg(i));
        populate(large.path(), many);
        const QTemporaryDir small;
        populate(small.path(), {"latest.hex"});
        QSignalSpy loaded(&m_folder, &FirmwareFolder::hexFilesLoaded);

        m_folder.loadHexFiles(large.path());
        m_folder.loadHexFiles(small.path());
        // The listing runs on a worker: nothing is applied before the event loop runs.
        QVERIFY(m_shown.files.isEmpty());

        QVERIFY(loaded.wait(20000));
        // Waits for the older worker to end; the event loop then has to run once more to deliver
        // anything it posted.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QTest::qWait(100); // lets a late finish of the older listing arrive, if it would
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(m_shown.files, QStringList{small.path() + QStringLiteral("/latest.hex")});
    }
};

// Supplies a QCoreApplication, whose event loop the signals and waits need, without requiring a
// display.
QTEST_GUILESS_MAIN(FirmwareFolderTest)
#include "tst_FirmwareFolder.moc"
