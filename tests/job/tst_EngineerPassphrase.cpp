#include "job/EngineerPassphrase.h"

#include <QTest>
#include <sodium.h>

// The engineer passphrase is kept only as libsodium's Argon2id hash: the hash is not the passphrase,
// libsodium itself verifies it, and nothing but the passphrase matches.
class EngineerPassphraseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hashVerifiesOnlyThePassphrase_data()
    {
        QTest::addColumn<QString>("passphrase");
        QTest::newRow("plain") << QStringLiteral("line-2 engineer");
        QTest::newRow("not ASCII") << QStringLiteral("Grüße, 工程师");
        QTest::newRow("empty") << QString();
    }

    void hashVerifiesOnlyThePassphrase()
    {
        QFETCH(QString, passphrase);
        const QString hash = EngineerPassphrase::hash(passphrase);
        QVERIFY(hash.startsWith(QLatin1StringView("$argon2id$")));
        if (!passphrase.isEmpty())
            QVERIFY(!hash.contains(passphrase));
        QVERIFY(sodium_init() >= 0);
        const QByteArray secret = passphrase.toUtf8();
        QCOMPARE(
            crypto_pwhash_str_verify(hash.toLatin1().constData(), secret.constData(), quint64(secret.size())),
            0);

        QVERIFY(EngineerPassphrase::matches(hash, passphrase));
        QVERIFY(!EngineerPassphrase::matches(hash, passphrase + QStringLiteral(" ")));
        QVERIFY(!EngineerPassphrase::matches(hash, QStringLiteral("wrong")));
        // A fresh salt each time: the same passphrase never hashes the same.
        QVERIFY(EngineerPassphrase::hash(passphrase) != hash);
    }

    void whatIsNoHashMatchesNothing()
    {
        QVERIFY(!EngineerPassphrase::matches(QString(), QString()));
        QVERIFY(!EngineerPassphrase::matches(QStringLiteral("secret"), QStringLiteral("secret")));
        QVERIFY(
            !EngineerPassphrase::matches(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$x$y"), QString()));
    }
};

QTEST_GUILESS_MAIN(EngineerPassphraseTest)
#include "tst_EngineerPassphrase.moc"
