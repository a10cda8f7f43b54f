/*
 * Checks that a file name survives the trip from raw bytes to QString and back even when it is not
 * UTF-8. decode() must keep enough for encode() to restore the bytes, while shown() gives the text
 * for people, with U+FFFD for what cannot be read. The second case takes such a name through the
 * folder listing, the inspection and the status call, which all have to reach the same file.
 */
#include "firmware/HexFolderListing.h"
#include "firmware/ImageInspection.h"
#include "firmware/LocalFileName.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

class LocalFileNameTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsEveryByteAndShowsWhatIsNotUtf8AsReplaced_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");

        QTest::newRow("plain") << QByteArray("blink.hex") << QStringLiteral("blink.hex");
        // The literal is split because a hex escape takes every hex digit that follows: "\xbcf"
        // would be read as one number.
        QTest::newRow("valid UTF-8") << QByteArray("Pr\xc3\xbc"
                                                   "f \xf0\x9f\x98\x80.hex")
                                     << QStringLiteral("Prüf \U0001F600.hex");
        QTest::newRow("Latin-1 bytes")
            << QByteArray("bad\xff\xfename.hex") << QStringLiteral("bad\uFFFD\uFFFDname.hex");
        // Every undecodable byte gets its own U+FFFD, so the two bytes left of a three-byte
        // sequence show as two marks, not one.
        QTest::newRow("a sequence cut short")
            << QByteArray("a\xe2\x82.hex") << QStringLiteral("a\uFFFD\uFFFD.hex");
        // Decoded leniently, C0 AF would be '/', and a file name would gain a path separator.
        QTest::newRow("an overlong slash")
            << QByteArray("\xc0\xaf.hex") << QStringLiteral("\uFFFD\uFFFD.hex");
        QTest::newRow("an encoded surrogate")
            << QByteArray("\xed\xa0\x80.hex") << QStringLiteral("\uFFFD\uFFFD\uFFFD.hex");
    }

    void keepsEveryByteAndShowsWhatIsNotUtf8AsReplaced()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString name = LocalFileName::decode(bytes);
        QCOMPARE(LocalFileName::encode(name), bytes);
        QCOMPARE(LocalFileName::shown(name), shown);
        // A valid name is exactly what Qt makes of it.
        if (!shown.contains(QChar::ReplacementCharacter))
            QCOMPARE(name, QString::fromUtf8(bytes));
    }

    // Listed, then read and checked by its real name: "bad\xffname.hex" is found, not "No such file".
    void aNameThatIsNotUtf8IsListedAndRead()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QByteArray bytes = QFile::encodeName(folder.path()) + "/bad\xff"
                                                                    "name.hex";
        // Opened through the system call because the path must reach the disk byte for byte;
        // O_EXCL makes sure that the file is new.
        const int descriptor = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(descriptor >= 0);
        // QTemporaryDir would look for it under another name.
        const auto removeIt = qScopeGuard([&bytes] { ::unlink(bytes.constData()); });
        const QByteArray image(":00000001FF\n");
        QCOMPARE(::write(descriptor, image.constData(), size_t(image.size())), ssize_t(image.size()));
        ::close(descriptor);

        const HexFolderListing::Result listed = HexFolderListing::read(folder.path());
        QCOMPARE(listed.hexFiles.size(), 1);
        // The listing holds full paths, so the encoded entry must equal the folder, the slash and
        // the raw name together.
        QCOMPARE(LocalFileName::encode(listed.hexFiles.first()), bytes);
        QCOMPARE(LocalFileName::shown(listed.hexFiles.first()),
                 folder.path() + QStringLiteral("/bad\uFFFDname.hex"));
        const InspectedImage read = ImageInspection::readAndCheck(listed.hexFiles.first());
        QCOMPARE(read.bytes, image);
        QVERIFY(LocalFileName::status(listed.hexFiles.first()).isRegularFile);
    }
};

QTEST_GUILESS_MAIN(LocalFileNameTest)
#include "tst_LocalFileName.moc"
