#include "station/StationMode.h"

#include <QTest>

namespace {

// "PORT" or "PORT/SERIAL".
BoardIdentity board(const QString& text)
{
    const QStringList parts = text.split(u'/', Qt::KeepEmptyParts);
    // Ports are written without their leading /dev/ here, so a slash separates the serial number.
    return {QStringLiteral("/dev/") + parts.at(0), parts.value(1)};
}

} // namespace

class StationModeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Steps: "on PRESENT..." switches on with those present, "off", "start BOARD" (there when the watch
    // began), "plug BOARD" (expects whether it is flashed: "plug BOARD +" or "plug BOARD -"),
    // "unplug PORT".
    void whichBoardsAreFlashed_data()
    {
        QTest::addColumn<QStringList>("steps");

        QTest::newRow("plugged in: flashed once") << QStringList{"on", "plug ttyACM0/A +"};
        QTest::newRow("unplugged and plugged in again: flashed again")
            << QStringList{"on", "plug ttyACM0/A +", "unplug ttyACM0", "plug ttyACM0/A +"};
        QTest::newRow("described again while plugged in: not flashed twice")
            << QStringList{"on", "plug ttyACM0/A +", "plug ttyACM0/A -", "plug ttyACM0 -"};
        QTest::newRow("there when switched on: left alone until unplugged")
            << QStringList{"on ttyACM0/A", "plug ttyACM0/A -", "unplug ttyACM0", "plug ttyACM0/A +"};
        QTest::newRow("there when the watch began: left alone")
            << QStringList{"on", "start ttyACM1/B", "plug ttyACM1/B -", "plug ttyACM2/C +"};
        QTest::newRow("another board on the same port is another board")
            << QStringList{"on", "plug ttyACM0/A +", "plug ttyACM0/B +"};
        QTest::newRow("off: nothing is flashed")
            << QStringList{"plug ttyACM0/A -", "on", "off", "plug ttyACM1/B -"};
        QTest::newRow("switched on again: what is there now stays alone")
            << QStringList{"on", "plug ttyACM0/A +", "off", "on ttyACM0/A", "plug ttyACM0/A -"};
    }

    void whichBoardsAreFlashed()
    {
        QFETCH(QStringList, steps);
        StationMode station;
        for (const QString& step : steps) {
            const QStringList words = step.split(u' ', Qt::SkipEmptyParts);
            if (words.first() == u"on") {
                QList<BoardIdentity> present;
                for (const QString& word : words.sliced(1))
                    present.append(board(word));
                station.switchOn(present);
            } else if (words.first() == u"off") {
                station.switchOff();
            } else if (words.first() == u"start") {
                station.notePresent(board(words.at(1)));
            } else if (words.first() == u"unplug") {
                station.unplugged(board(words.at(1)));
            } else if (words.first() == u"plug") {
                QVERIFY2(station.takeForFlashing(board(words.at(1))) == (words.at(2) == u"+"),
                         qPrintable(step));
            }
        }
    }

    void countsOutliveSwitchingOffUntilReset()
    {
        StationMode station;
        QVERIFY(!station.tally().since.isValid());
        const QDateTime before = QDateTime::currentDateTime();
        station.switchOn({});
        const QDateTime since = station.tally().since;
        QVERIFY(since >= before && since <= QDateTime::currentDateTime());
        const int first = station.session();
        station.count(first, true);
        station.count(first, true);
        station.count(first, false);
        QCOMPARE(station.done(), 2);
        QCOMPARE(station.failed(), 1);
        // Switched off (by the operator, or because the image went), an upload it started still counts;
        // switched on again, the shift's tally goes on from where it was, since the same time.
        station.switchOff();
        station.count(first, true);
        station.switchOn({});
        QCOMPARE(station.session(), first);
        QCOMPARE(station.done(), 3);
        QCOMPARE(station.failed(), 1);
        QCOMPARE(station.tally().since, since);
        // Reset, it counts afresh since then; an upload started before the reset is not counted.
        const QDateTime reset = since.addSecs(3600);
        station.resetTally(reset);
        QCOMPARE(station.done(), 0);
        QCOMPARE(station.failed(), 0);
        QCOMPARE(station.tally().since, reset);
        station.count(first, true);
        station.count(station.session(), false);
        QCOMPARE(station.done(), 0);
        QCOMPARE(station.failed(), 1);
        // A tally kept from an earlier run goes on, since its own time.
        StationMode relaunched;
        relaunched.setTally(station.tally());
        relaunched.switchOn({});
        relaunched.count(relaunched.session(), true);
        QCOMPARE(relaunched.done(), 1);
        QCOMPARE(relaunched.failed(), 1);
        QCOMPARE(relaunched.tally().since, reset);
    }

    // Each upload: "+" done or "-" failed, then the SHA-256 and the file name of the image it read; an
    // upload stopped before it read one has neither.
    void countsPerImage_data()
    {
        QTest::addColumn<QStringList>("uploads");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("images");
        const QString first =
            QStringLiteral("3f2a1b0c9d8e7777777777777777777777777777777777777777777777777777");
        const QString second =
            QStringLiteral("0123456789ab5555555555555555555555555555555555555555555555555555");
        QTest::newRow("nothing yet") << QStringList{} << QString() << 0;
        QTest::newRow("one image") << QStringList{"+ " + first + " blink.hex", "+ " + first + " blink.hex"}
                                   << "blink.hex 3f2a1b0c9d8e: 2" << 1;
        QTest::newRow("failures are said")
            << QStringList{"+ " + first + " blink.hex", "- " + first + " blink.hex"}
            << QStringLiteral("blink.hex 3f2a1b0c9d8e: 1 · Failed 1") << 1;
        QTest::newRow("the same name rebuilt is another image, in the order first flashed")
            << QStringList{"- " + second + " blink.hex", "+ " + first + " blink.hex",
                           "+ " + second + " blink.hex"}
            << QStringLiteral("blink.hex 0123456789ab: 1 · Failed 1 — blink.hex 3f2a1b0c9d8e: 1") << 2;
        QTest::newRow("an upload that read no image counts under none")
            << QStringList{"-", "+", "- " + first + " blink.hex"}
            << QStringLiteral("blink.hex 3f2a1b0c9d8e: 0 · Failed 1") << 1;
    }

    void countsPerImage()
    {
        QFETCH(QStringList, uploads);
        QFETCH(QString, text);
        QFETCH(int, images);
        StationMode station;
        station.switchOn({});
        const int session = station.session();
        int done = 0;
        for (const QString& upload : uploads) {
            const QStringList words = upload.split(u' ');
            station.count(session, words.first() == u"+", words.value(1), words.value(2));
            done += words.first() == u"+" ? 1 : 0;
        }
        QCOMPARE(station.imageCountsText(), text);
        QCOMPARE(station.imageCounts().size(), images);
        // Every upload counts in all, whether or not it read an image.
        QCOMPARE(station.done(), done);
        QCOMPARE(station.failed(), uploads.size() - done);

        // Switched off and on again, the counts per image stay; reset, no image has been flashed yet, and
        // an upload started before the reset is not counted.
        station.switchOff();
        station.switchOn({});
        QCOMPARE(station.imageCountsText(), text);
        station.resetTally(QDateTime::currentDateTime());
        station.count(session, true, QStringLiteral("3f2a1b0c9d8e"), QStringLiteral("blink.hex"));
        QVERIFY(station.imageCounts().isEmpty());
        QCOMPARE(station.imageCountsText(), QString());
    }

    // The tally as the settings keep it: what was written comes back whole; a broken or hostile value
    // gives what of it makes sense, never a negative count or an endless list.
    void tallyKeptInTheSettings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("images");
        QTest::addColumn<bool>("hasSince");
        const QString sha =
            QStringLiteral("3f2a1b0c9d8e7777777777777777777777777777777777777777777777777777");
        QTest::newRow("nothing kept") << QByteArray() << 0 << 0 << QString() << false;
        QTest::newRow("not JSON") << QByteArray("Done 38") << 0 << 0 << QString() << false;
        QTest::newRow("a whole tally")
            << QByteArray("{\"done\":38,\"failed\":3,\"since\":\"2027-01-02T08:00:00.000+01:00\",\"images\":["
                          "{\"sha256\":\"" +
                          sha.toLatin1() + "\",\"fileName\":\"blink.hex\",\"done\":38,\"failed\":3}]}")
            << 38 << 3 << QStringLiteral("blink.hex 3f2a1b0c9d8e: 38 · Failed 3") << true;
        QTest::newRow("negative counts, an image without digest, one twice")
            << QByteArray("{\"done\":-5,\"failed\":\"x\",\"images\":[{\"fileName\":\"a.hex\",\"done\":1},{"
                          "\"sha256\":\"ab\",\"fileName\":\"b.hex\",\"done\":2},{\"sha256\":\"ab\","
                          "\"fileName\":\"c.hex\",\"done\":9},7]}")
            << 0 << 0 << QStringLiteral("b.hex ab: 2") << false;
    }

    void tallyKeptInTheSettings()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, done);
        QFETCH(int, failed);
        QFETCH(QString, images);
        QFETCH(bool, hasSince);
        const StationTally tally = StationTally::fromJson(json);
        QCOMPARE(tally.done, done);
        QCOMPARE(tally.failed, failed);
        QCOMPARE(tally.imagesText(), images);
        QCOMPARE(tally.since.isValid(), hasSince);
        QCOMPARE(StationTally::fromJson(tally.toJson()), tally);
        if (hasSince)
            QCOMPARE(tally.since, QDateTime(QDate(2027, 1, 2), QTime(7, 0), Qt::UTC));
    }

    void aHostileTallyHasABoundedList()
    {
        QByteArray json = "{\"images\":[";
        for (int image = 0; image < 3 * StationTally::maxImages; ++image)
            json +=
                (image > 0 ? "," : "") + QByteArray("{\"sha256\":\"s") + QByteArray::number(image) + "\"}";
        json += "]}";
        QCOMPARE(StationTally::fromJson(json).images.size(), StationTally::maxImages);
    }
};

QTEST_GUILESS_MAIN(StationModeTest)
#include "tst_StationMode.moc"
