/*
 * Checks how a staged copy is tied to the process that made it and how copies left behind are
 * found. StagedImage::of() puts an .owner file next to the copy, holding the process identity;
 * removeLeftovers() compares that identity with the running processes and deletes folders whose
 * owner has ended.
 */
#include "firmware/StagedImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class StagedImageTest : public QObject
{
    Q_OBJECT

    static void makeFolder(const QDir& temp, const QString& name, const std::optional<QByteArray>& owner)
    {
        // A failed QVERIFY returns from this helper only, which is why the caller asks
        // currentTestFailed() afterwards. Without an owner, the folder gets the image but no
        // .owner file.
        QVERIFY(temp.mkdir(name));
        QFile copy(temp.filePath(name + QStringLiteral("/fw.hex")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        if (!owner)
            return;
        QFile file(temp.filePath(name + QStringLiteral("/.owner")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*owner + '\n');
    }

private Q_SLOTS:
    void aCopySaysWhoMadeIt()
    {
        const StagedImage staged = StagedImage::of(":00000001FF\n", QStringLiteral("FW.HEX"));
        QVERIFY2(staged.error.isEmpty(), qPrintable(staged.error));
        QFile owner(staged.folder->filePath(QStringLiteral(".owner")));
        QVERIFY(owner.open(QIODevice::ReadOnly));
        QCOMPARE(owner.readAll().trimmed(), StagedImage::processIdentity(QCoreApplication::applicationPid()));
    }

    void onlyFoldersWhoseOwnerIsGoneAreRemoved()
    {
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForStarted());
        // The pid is read while QProcess still knows it, as processId() is 0 once the process has
        // finished. Waiting for the end also reaps the process, so the pid no longer names it.
        const qint64 endedPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        // The identity is the pid, a space and the start time; the folders below vary one part or
        // the other.
        const QByteArray self = StagedImage::processIdentity(QCoreApplication::applicationPid());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir temp(folder.path());
        makeFolder(temp, QStringLiteral("vantrel-upload-Gone01"), QByteArray::number(endedPid) + " 1");
        // The pid lives on in another process: the start time tells it is not the owner.
        makeFolder(temp, QStringLiteral("vantrel-upload-Reused"), self.split(' ').first() + " 1");
        makeFolder(temp, QStringLiteral("vantrel-upload-InUse1"), self);
        makeFolder(temp, QStringLiteral("vantrel-upload-NoOwnr"), std::nullopt);
        makeFolder(temp, QStringLiteral("somebody-else"), QByteArray::number(endedPid) + " 1");
        if (QTest::currentTestFailed())
            return;

        // Gone01 and Reused go. A folder without .owner stays, since nothing proves its owner
        // gone, and somebody-else stays despite its dead owner because its name lacks the prefix.
        QCOMPARE(StagedImage::removeLeftovers(folder.path()), 2);
        QCOMPARE(temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("somebody-else"), QStringLiteral("vantrel-upload-InUse1"),
                              QStringLiteral("vantrel-upload-NoOwnr")}));
    }
};

QTEST_GUILESS_MAIN(StagedImageTest)
#include "tst_StagedImage.moc"
