/*
 * Each test puts a job file into one temporary folder, by JobFile::write or as hand-made JSON,
 * reads it with JobFile::read and compares the outcome. The answer is a variant: a ProductionJob
 * when the file is accepted, otherwise the sentence of the refusal. Refusal tests compare that
 * whole sentence, so its wording is part of what is held still here. Other tests carry options
 * from a station into a job and back, and check which paths are written relative to the job's
 * folder. The folder is shared by the tests, while the image in it is written anew before each
 * one.
 */
#include "FileBytes.h"
#include "StandInImage.h"
#include "StandInJob.h"
#include "job/JobFile.h"
#include "job/RecentJobs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

// The job file as engineers and scripts write it: what is read is what was saved, and every field that
// is wrong is refused with a sentence that names it.
class JobFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    // The folder lives as long as the test object, so files left by one test are still there for
    // the next. That is why the tests use file names of their own, and why none.vfjob must stay
    // unwritten.
    QString path(const QString& name) const { return m_folder.filePath(name); }
    QString imagePath() const { return path(QStringLiteral("fw/controller-2.1.hex")); }

    // Unwraps a job that is expected to be accepted. A refusal is printed and replaced by a
    // default job, so the caller's next comparison fails with the reason in the log, where
    // std::get would throw std::bad_variant_access and hide it.
    static ProductionJob refusedOr(const std::variant<ProductionJob, QString>& read)
    {
        if (const QString* refusal = std::get_if<QString>(&read))
            qWarning("refused: %s", qPrintable(*refusal));
        return std::holds_alternative<ProductionJob>(read) ? std::get<ProductionJob>(read) : ProductionJob();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so digests taken from
    // imagePath() are of the same bytes throughout.
    void init() { replaceFile(imagePath(), smallestImage); }

    // Sets the optional parts to values that can be told apart, then follows them through three
    // forms: the job read back, the station options made from it, and the JSON on disk.
    void savedJobReadsBackAsTheSameJobAndOptions()
    {
        ProductionJob job;
        job.name = QStringLiteral("Controller v2 line");
        job.imagePath = imagePath();
        job.imageSha256 = sha256OfFile(imagePath());
        job.retries = 2;
        job.silenceSeconds = 45;
        job.totalSeconds = 300;
        job.slotNames = {{QStringLiteral("1-1.3"), QStringLiteral("Left 1")}};
        job.recordFolder = QStringLiteral("/srv/station/record");
        job.startInOperatorView = true;
        // Must have the form of an Argon2id hash, because a plain text in this field is refused on
        // reading.
        job.passphraseHash = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA");
        SerialNumberScheme numbers;
        // Lies 0x1000 bytes below 0x3E000, where the refusal rows further down place the start of
        // the bootloader.
        numbers.address = 0x3D000;
        numbers.format = SerialNumberScheme::Format::Ascii;
        numbers.width = 6;
        numbers.prefix = QStringLiteral("VT-");
        numbers.numberFile = path(QStringLiteral("numbers/line-2.txt"));
        // As long as the text it stands in for: the 3 characters of "VT-" and 6 digits make 9
        // bytes.
        numbers.placeholder = QByteArray(9, '\xFF');
        job.serialNumbers = numbers;
        job.bootCheck = BootCheckSettings{QStringLiteral("^serial={serial}$"), 20, 57600};
        job.fleetStore = FleetStoreSettings{QStringLiteral("postgresql://station@db.line.local/production"),
                                            QStringLiteral("line-2-a")};
        const QString file = path(QStringLiteral("line.vfjob"));

        // write() hands back the job as saved, now with the digest of the file it made. `job`
        // itself has no fileSha256 set, so the job read back is compared with `saved`.
        const ProductionJob saved = refusedOr(JobFile::write(job, file));
        QCOMPARE(saved.fileSha256, sha256OfFile(file));
        const ProductionJob read = refusedOr(JobFile::read(file));
        QCOMPARE(read, saved);

        // The station's own options are the base on which the job's are laid. The station name is
        // no part of the job, so "bench-3" has to come through unchanged.
        StationOptions station;
        station.stationName = QStringLiteral("bench-3");
        const StationOptions options = read.stationOptions(station);
        QCOMPARE(options.retries, 2);
        // The job counts in whole seconds and the station in milliseconds: 45 s becomes 45000 ms,
        // and 300 s becomes 300000 ms.
        QCOMPARE(options.timeLimits.upload.silence, std::chrono::milliseconds(45000));
        QCOMPARE(options.timeLimits.upload.total, std::chrono::milliseconds(300000));
        QCOMPARE(options.slotNames.slotName(QStringLiteral("1-1.3")), QStringLiteral("Left 1"));
        QCOMPARE(options.recordFolder, QStringLiteral("/srv/station/record"));
        QCOMPARE(options.stationName, QStringLiteral("bench-3"));
        // The identity ties two digests together, first the job file's own and then the image's.
        // Swapping them would still compile, as both are texts.
        QCOMPARE(options.job, (JobIdentity{job.name, saved.fileSha256, imagePath(), job.imageSha256}));
        QCOMPARE(options.serialNumbers, job.serialNumbers);
        QCOMPARE(options.bootCheck, job.bootCheck);
        QCOMPARE(options.fleetStore, job.fleetStore);

        // An image or a number file beside the job is named relative to it, so the folder can be moved as
        // a whole.
        const QJsonObject written = QJsonDocument::fromJson(fileBytes(file)).object();
        QCOMPARE(written.value("image").toObject().value("path").toString(),
                 QStringLiteral("fw/controller-2.1.hex"));
        // Compares the whole object, so an extra key would fail as well: the unset first and last
        // must not be written. The address goes out as 0x text, and the 9 placeholder bytes as 18
        // hex digits.
        QCOMPARE(written.value("serialNumbers").toObject(),
                 (QJsonObject{{"address", "0x3D000"},
                              {"format", "ascii"},
                              {"width", 6},
                              {"prefix", "VT-"},
                              {"file", "numbers/line-2.txt"},
                              {"placeholder", "FFFFFFFFFFFFFFFFFF"}}));
        QCOMPARE(written.value("bootCheck").toObject(),
                 (QJsonObject{{"pattern", "^serial={serial}$"}, {"seconds", 20}, {"baud", 57600}}));
        QCOMPARE(written.value("fleetStore").toObject(),
                 (QJsonObject{{"connection", "postgresql://station@db.line.local/production"},
                              {"station", "line-2-a"}}));
    }

    // `written` is the text in the job file and `read` the path expected after loading. The test
    // function fills in %FOLDER% and %PARENT%.
    void numberFileIsTheJobFoldersOrWhereItIsNamed_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::newRow("beside the job") << "numbers.txt"
                                        << "%FOLDER%/numbers.txt";
        // The "./" in the middle must be gone after reading, so that one file has one spelling.
        QTest::newRow("below the job") << "pool/./numbers.txt"
                                       << "%FOLDER%/pool/numbers.txt";
        QTest::newRow("above the job") << "../numbers.txt"
                                       << "%PARENT%/numbers.txt";
        QTest::newRow("elsewhere") << "/srv/pool/numbers.txt"
                                   << "/srv/pool/numbers.txt";
    }

    void numberFileIsTheJobFoldersOrWhereItIsNamed()
    {
        QFETCH(QString, written);
        QFETCH(QString, read);
        // The parent row climbs out of the job's folder, so its expected path is built from the
        // absolute path of the folder above.
        read.replace(QStringLiteral("%FOLDER%"), m_folder.path())
            .replace(QStringLiteral("%PARENT%"), QFileInfo(m_folder.path()).absolutePath());
        const QString file = path(QStringLiteral("numbers.vfjob"));
        // The address is a JSON number here, while write() saves it as "0x3D000"; both spellings
        // are accepted on reading.
        writeJobFile(
            file,
            jobFields(QStringLiteral("N"), imagePath(),
                      {{"serialNumbers",
                        QJsonObject{{"address", 0x3D000}, {"format", "uint32le"}, {"file", written}}}}));
        const ProductionJob job = refusedOr(JobFile::read(file));
        // Ends the test if the section was lost, before the next line dereferences the optional.
        QVERIFY(job.serialNumbers);
        QCOMPARE(job.serialNumbers->numberFile, read);

        // Saved again where it was, it names the file as an engineer would: relative only from below.
        const QString again = QJsonDocument::fromJson(JobFile::toJson(job, file))
                                  .object()
                                  .value("serialNumbers")
                                  .toObject()
                                  .value("file")
                                  .toString();
        // "pool/./numbers.txt" comes back as "pool/numbers.txt", but "../numbers.txt" comes back
        // as the absolute path it was read as. The added slash keeps a neighbouring folder whose
        // name merely begins the same, such as /tmp/ab beside /tmp/a, from counting as below.
        QCOMPARE(again, read.startsWith(m_folder.path() + u'/') ? QDir::cleanPath(written) : read);
    }

    // The way round from the station: its options become a job, the job goes through a file, and
    // laying it over the same station must give those options again, with only the job's identity
    // added.
    void jobMadeFromTheStationGivesTheStationItsOptionsBack()
    {
        StationOptions station;
        station.retries = 1;
        station.slotNames.nameSlot(QStringLiteral("1-1.4"), QStringLiteral("Right"));
        station.recordFolder = path(QStringLiteral("record"));
        // Only the pattern is given, so the remaining boot check settings must survive the file
        // with their default values.
        station.bootCheck = BootCheckSettings{QStringLiteral("^ready$")};
        station.fleetStore = FleetStoreSettings{QStringLiteral("host=db.line.local dbname=production"), {}};
        SerialNumberScheme numbers;
        numbers.address = 0x3D000;
        // A range in place of a number file: 1000 to 1999, while the first test goes through
        // numberFile.
        numbers.first = 1000;
        numbers.last = 1999;
        station.serialNumbers = numbers;
        // The blanks around the name are there to be trimmed: " Line A " is expected back as "Line
        // A".
        const ProductionJob job = ProductionJob::fromStation(QStringLiteral(" Line A "), imagePath(),
                                                             sha256OfFile(imagePath()), station);
        const QString file = path(QStringLiteral("a.vfjob"));
        QVERIFY(std::holds_alternative<ProductionJob>(JobFile::write(job, file)));
        const ProductionJob read = refusedOr(JobFile::read(file));

        StationOptions expected = station;
        // The job file's digest can be taken only now, after write() has made the file.
        expected.job =
            JobIdentity{QStringLiteral("Line A"), sha256OfFile(file), imagePath(), sha256OfFile(imagePath())};
        QCOMPARE(read.stationOptions(station), expected);
    }

    // A station's limits may be finer or longer than a job file allows. They are brought into the
    // job's range, since a value outside it would be refused when the file is read.
    void theStationsLimitsBecomeWholeSecondsAJobMaySet()
    {
        StationOptions station;
        // 700 ms is less than a second and becomes 1, the smallest value a job takes; 2 h are 7200
        // s and become 3600, the largest total.
        station.timeLimits.upload = {std::chrono::milliseconds(700), std::chrono::hours(2)};
        const ProductionJob job =
            ProductionJob::fromStation(QStringLiteral("L"), imagePath(), QString(64, u'a'), station);
        QCOMPARE(job.silenceSeconds, std::optional(1));
        QCOMPARE(job.totalSeconds, std::optional(3600));
        // No silence limit has to stay no limit, and must not turn into a number such as 0, which
        // a job file may not hold.
        station.timeLimits.upload = {std::nullopt, std::chrono::seconds(90)};
        QCOMPARE(ProductionJob::fromStation(QStringLiteral("L"), imagePath(), QString(64, u'a'), station)
                     .silenceSeconds,
                 std::nullopt);
    }

    // An empty section means that the feature is off, which is different from a section with some
    // fields but not the required one; the latter is refused in the rows below.
    void absentAndEmptySectionsAreAccepted()
    {
        const QString file = path(QStringLiteral("sections.vfjob"));
        // Takes the place of the image entry that jobFields makes from the full path, so that a
        // relative path is what gets read.
        const QJsonObject image{{"path", "fw/controller-2.1.hex"}, {"sha256", sha256OfFile(imagePath())}};
        writeJobFile(file, jobFields(QStringLiteral("S"), imagePath(),
                                     {{"image", image},
                                      {"serialNumbers", QJsonObject()},
                                      {"bootCheck", QJsonObject()},
                                      {"fleetStore", QJsonObject()}}));
        // Written relative to the job's folder: the image is found there, not in the working folder.
        const ProductionJob read = refusedOr(JobFile::read(file));
        QCOMPARE(read.imagePath, imagePath());
        QCOMPARE(read.retries, 0);
        QCOMPARE(read.silenceSeconds, std::nullopt);

        // An empty section is off, whatever the station had on before the job.
        StationOptions station;
        // Turned on beforehand so that the empty sections have something to switch off; with a
        // default station the checks below would prove nothing.
        station.bootCheck = BootCheckSettings{QStringLiteral("^ready$")};
        station.fleetStore = FleetStoreSettings{QStringLiteral("host=db"), {}};
        const StationOptions options = read.stationOptions(station);
        QCOMPARE(options.serialNumbers, std::nullopt);
        QCOMPARE(options.bootCheck, std::nullopt);
        QCOMPARE(options.fleetStore, std::nullopt);
        // Saving leaves a section that is off out of the file, and does not write it back as an
        // empty object.
        const QJsonObject written = QJsonDocument::fromJson(JobFile::toJson(read, file)).object();
        for (const char* section : {"serialNumbers", "bootCheck", "fleetStore"})
            QVERIFY2(!written.contains(QLatin1StringView(section)), section);
    }

    // Each row lays `more` over the fields of an acceptable job, so the one wrong entry is the
    // reason for the refusal. `why` is the middle of the sentence, and the test function adds the
    // words around it.
    void refusedJobsSayWhy_data()
    {
        QTest::addColumn<QJsonObject>("more");
        QTest::addColumn<QString>("why");

        // Filled by two arg() calls in a row: the first replaces %1 with the field and the second
        // %2 with the upper limit.
        const QString range = QStringLiteral("\"%1\" must be a whole number of seconds from 1 to %2");
        QTest::newRow("unknown field")
            << QJsonObject{{"retry", 1}} << "\"retry\" is not a field of a job file";
        // A field inside a section is named by its dotted path, so an engineer can find it in the
        // file.
        QTest::newRow("unknown nested field") << QJsonObject{{"timeLimits", QJsonObject{{"silence", 3}}}}
                                              << "\"timeLimits.silence\" is not a field of a job file";
        QTest::newRow("unknown operator field")
            << QJsonObject{{"operator", QJsonObject{{"passphrase", "secret"}}}}
            << "\"operator.passphrase\" is not a field of a job file";
        QTest::newRow("format 2") << QJsonObject{{"format", 2}}
                                  << "\"format\" is 2, but this program reads job files of format 1";
        // A text is not taken for the number it spells, and the sentence shows it in its quotes to
        // make the difference visible.
        QTest::newRow("format as text")
            << QJsonObject{{"format", "1"}}
            << "\"format\" is \"1\", but this program reads job files of format 1";
        // Two blanks count as empty, in line with the trimming of names taken from a station.
        QTest::newRow("empty name") << QJsonObject{{"name", "  "}}
                                    << "\"name\" must be a name of one line, at most 200 characters";
        // U+2028 breaks a line without being "\n", so a check for the newline character alone
        // would let this name through.
        QTest::newRow("name with a line separator")
            << QJsonObject{{"name", QStringLiteral("a\u2028b")}}
            << "\"name\" must be a name of one line, at most 200 characters";
        QTest::newRow("name of two lines")
            << QJsonObject{{"name", "a\nb"}} << "\"name\" must be a name of one line, at most 200 characters";
        // This row and the next sit just outside the range 0 to 3 at either end.
        QTest::newRow("retries 4") << QJsonObject{{"retries", 4}}
                                   << "\"retries\" must be a whole number from 0 to 3";
        QTest::newRow("retries -1") << QJsonObject{{"retries", -1}}
                                    << "\"retries\" must be a whole number from 0 to 3";
        // JSON does not tell whole numbers from fractions, so 1.5 has to be refused and not cut
        // down to 1.
        QTest::newRow("retries 1.5") << QJsonObject{{"retries", 1.5}}
                                     << "\"retries\" must be a whole number from 0 to 3";
        QTest::newRow("retries as text")
            << QJsonObject{{"retries", "1"}} << "\"retries\" must be a whole number from 0 to 3";
        // 0 and 601 are the nearest values outside 1 to 600, as 3601 is for the total.
        QTest::newRow("silence 0") << QJsonObject{{"timeLimits", QJsonObject{{"silenceSeconds", 0}}}}
                                   << range.arg("timeLimits.silenceSeconds").arg(600);
        QTest::newRow("silence 601") << QJsonObject{{"timeLimits", QJsonObject{{"silenceSeconds", 601}}}}
                                     << range.arg("timeLimits.silenceSeconds").arg(600);
        QTest::newRow("total 3601") << QJsonObject{{"timeLimits", QJsonObject{{"totalSeconds", 3601}}}}
                                    << range.arg("timeLimits.totalSeconds").arg(3600);
        QTest::newRow("time limits not an object")
            << QJsonObject{{"timeLimits", 30}} << "\"timeLimits\" must be an object";
        QTest::newRow("slot without a name") << QJsonObject{{"slots", QJsonObject{{"1-1.3", ""}}}}
                                             << "\"slots.1-1.3\" must be a name of one line";
        QTest::newRow("slot named by a number") << QJsonObject{{"slots", QJsonObject{{"1-1.3", 3}}}}
                                                << "\"slots.1-1.3\" must be a name of one line";
        QTest::newRow("record folder empty") << QJsonObject{{"record", QJsonObject{{"folder", ""}}}}
                                             << "\"record.folder\" must be a folder's path";
        QTest::newRow("operator view not a flag")
            << QJsonObject{{"operator", QJsonObject{{"startInOperatorView", "yes"}}}}
            << "\"operator.startInOperatorView\" must be true or false";
        // The text is refused because it does not have a hash's form, and the sentence names the
        // field without repeating the value.
        QTest::newRow("passphrase in the clear")
            << QJsonObject{{"operator", QJsonObject{{"passphraseHash", "secret"}}}}
            << "\"operator.passphraseHash\" is not a passphrase hash this program makes (it saves one when a "
               "job is saved with a passphrase)";
        // Makes two rows for each of the three sections, one with an unknown field and one with an
        // array in place of the object. The second text of each pair is the ending with which that
        // section words its refusal.
        for (const auto& [section, fieldsAre] :
             {std::pair{"serialNumbers", "of this section"},
              std::pair{"bootCheck", "of the boot check (it has pattern, seconds and baud)"},
              std::pair{"fleetStore", "of fleetStore (it has connection and station)"}}) {
            QTest::addRow("%s with an unknown field", section)
                << QJsonObject{{section, QJsonObject{{"colour", 5}}}}
                << QStringLiteral("\"%1.colour\" is not a field %2").arg(section, fieldsAre);
            QTest::addRow("%s not an object", section)
                << QJsonObject{{section, QJsonArray()}}
                << QStringLiteral("\"%1\" must be an object").arg(section);
        }
        // An acceptable section that the serial rows vary by one key each, so that no other field
        // can be the cause.
        const QJsonObject numbers{{"address", "0x3D000"}, {"format", "uint32le"}, {"first", 1}, {"last", 9}};
        // Takes the section by value, so `numbers` stays as it is for the next row; insert()
        // replaces the value of a key that is already there.
        const auto with = [](QJsonObject section, const char* key, const QJsonValue& value) {
            section.insert(QLatin1StringView(key), value);
            return section;
        };
        QTest::newRow("serial address not a number")
            << QJsonObject{{"serialNumbers", with(numbers, "address", "north")}}
            << "\"serialNumbers.address\" must be a number or a 0x text";
        // 0x3E000 is the very first address of the bootloader, so the limit itself is already out
        // of bounds.
        QTest::newRow("serial address in the bootloader")
            << QJsonObject{{"serialNumbers", with(numbers, "address", "0x3E000")}}
            << "in \"serialNumbers\", the serial number's address 0x3E000 reaches into the bootloader (from "
               "0x3E000)";
        QTest::newRow("serial range upside down")
            << QJsonObject{{"serialNumbers", with(numbers, "first", 10)}}
            << "\"serialNumbers.first\" (10) is greater than \"serialNumbers.last\" (9)";
        QTest::newRow("serial number file of two lines")
            << QJsonObject{{"serialNumbers", QJsonObject{{"address", "0x3D000"},
                                                         {"format", "uint32le"},
                                                         {"file", "a\nb.txt"}}}}
            << "\"serialNumbers.file\" must be a file's path";
        // A section with any field in it counts as wanted, so the missing pattern is an error here
        // although the wholly empty section is accepted.
        QTest::newRow("boot check without a pattern")
            << QJsonObject{{"bootCheck", QJsonObject{{"seconds", 5}}}}
            << "\"bootCheck.pattern\" is missing: the boot check needs the text the board prints";
        QTest::newRow("boot check waiting too long")
            << QJsonObject{{"bootCheck", QJsonObject{{"pattern", "^ok$"}, {"seconds", 601}}}}
            << "\"bootCheck.seconds\": The boot check waits 1 to 600 s, not 601 s";
        QTest::newRow("fleet store without a connection")
            << QJsonObject{{"fleetStore", QJsonObject{{"station", "line-2-a"}}}}
            << "\"fleetStore.connection\" is missing or not a text";
        // Refused without the secret in the sentence: it goes to the console and the alert.
        QTest::newRow("fleet store with a password")
            << QJsonObject{{"fleetStore", QJsonObject{{"connection", "host=db password=hunter2"}}}}
            << "\"fleetStore.connection\": The fleet store's connection holds a password. A password belongs "
               "in PostgreSQL's password file (~/.pgpass, or the file PGPASSFILE names) or in a service file, "
               "never in the connection: take it out of the connection and put it there";
        QTest::newRow("fleet station of two lines")
            << QJsonObject{{"fleetStore", QJsonObject{{"connection", "host=db"}, {"station", "a\nb"}}}}
            << "\"fleetStore.station\" holds a control character";
        QTest::newRow("image without SHA-256")
            << QJsonObject{{"image", QJsonObject{{"path", "fw/controller-2.1.hex"}}}}
            << "\"image.sha256\" is missing: the job names its image by its SHA-256";
        QTest::newRow("SHA-256 too short")
            << QJsonObject{{"image", QJsonObject{{"path", "fw/controller-2.1.hex"}, {"sha256", "abc"}}}}
            << "\"image.sha256\" must be 64 hex digits";
        // 65 characters, of which the first 64 are good. A regular expression ending in "$" would
        // accept this, because "$" also matches before a final newline.
        QTest::newRow("SHA-256 with a line break after it")
            << QJsonObject{{"image", QJsonObject{{"path", "fw/controller-2.1.hex"},
                                                 {"sha256", QString(64, u'a') + u'\n'}}}}
            << "\"image.sha256\" must be 64 hex digits";
        // The digest is well formed, so the refusal comes from the missing file; the sentence
        // names the full path that was tried.
        QTest::newRow("image not there")
            << QJsonObject{{"image", QJsonObject{{"path", "fw/gone.hex"}, {"sha256", QString(64, u'a')}}}}
            << "its image %FOLDER%/fw/gone.hex is not there";
        // The digest is given in capitals but expected in lower case in the sentence, so it is
        // brought to lower case on reading. Without that, a correct digest typed in capitals would
        // not equal the computed one.
        QTest::newRow("image differs")
            << QJsonObject{{"image",
                            QJsonObject{{"path", "fw/controller-2.1.hex"}, {"sha256", QString(64, u'A')}}}}
            << "its image %FOLDER%/fw/controller-2.1.hex has SHA-256 %SHA%, but the job expects " +
                   QString(64, u'a');
    }

    void refusedJobsSayWhy()
    {
        QFETCH(QJsonObject, more);
        QFETCH(QString, why);
        const QString file = path(QStringLiteral("refused.vfjob"));
        writeJobFile(file, jobFields(QStringLiteral("Controller v2 line"), imagePath(), more));

        const std::variant<ProductionJob, QString> read = JobFile::read(file);
        // Stops here if the job was accepted, showing the expected reason; std::get below would
        // throw instead.
        QVERIFY2(std::holds_alternative<QString>(read), qPrintable(why));
        // The temporary folder and the image's digest are put in here, so the rows can stay plain
        // texts.
        why.replace(QStringLiteral("%FOLDER%"), m_folder.path())
            .replace(QStringLiteral("%SHA%"), sha256OfFile(imagePath()));
        // arg() with both texts at once fills them in one pass, so a percent sign in the path or
        // the reason is not taken for a placeholder.
        QCOMPARE(std::get<QString>(read),
                 QStringLiteral("The job file %1 cannot be used: %2.").arg(file, why));
    }

    // Written as raw bytes, because these files are broken in ways that a set of job fields cannot
    // express.
    void filesThatAreNoJobAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("not JSON") << QByteArray("format: 1") << "it is not JSON (illegal value at byte 1)";
        QTest::newRow("an array") << QByteArray("[1]") << "it holds no JSON object";
        // From here each row supplies what the row before lacked. A file without several required
        // fields is told of the first one only, in the order format, name, image.
        QTest::newRow("no format") << QByteArray(R"({"name":"a"})") << "\"format\" is missing";
        QTest::newRow("no name") << QByteArray(R"({"format":1})") << "\"name\" is missing";
        QTest::newRow("no image") << QByteArray(R"({"format":1,"name":"a"})") << "\"image\" is missing";
    }

    void filesThatAreNoJobAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        const QString file = path(QStringLiteral("bad.vfjob"));
        replaceFile(file, bytes);
        QCOMPARE(std::get<QString>(JobFile::read(file)),
                 QStringLiteral("The job file %1 cannot be used: %2.").arg(file, why));
    }

    // The lists are plain texts: none of these files exists, so neither reading nor opening them
    // can be a condition for being listed.
    void recentJobsKeepTheLatestFirstOnceEach_data()
    {
        QTest::addColumn<QStringList>("recent");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QStringList>("made");
        QTest::newRow("first") << QStringList() << "/j/a.vfjob" << QStringList{"/j/a.vfjob"};
        // "/j/./a.vfjob" is the listed "/j/a.vfjob" in another spelling. It must be cleaned before
        // it is compared, or the job would stand in the list twice.
        QTest::newRow("again, moved to the front")
            << QStringList{"/j/b.vfjob", "/j/a.vfjob"} << "/j/./a.vfjob"
            << QStringList{"/j/a.vfjob", "/j/b.vfjob"};
        // Eight entries and a new one make nine, so "9" goes to the front and "8", the last, falls
        // off.
        QTest::newRow("the oldest dropped past eight")
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << "9"
            << QStringList{"9", "1", "2", "3", "4", "5", "6", "7"};
    }

    void recentJobsKeepTheLatestFirstOnceEach()
    {
        QFETCH(QStringList, recent);
        QFETCH(QString, opened);
        QFETCH(QStringList, made);
        QCOMPARE(RecentJobs::withOpened(recent, opened), made);
    }

    // A file that cannot be opened gets "cannot be read" and the system's reason, as distinct from
    // "cannot be used", which is said of contents that were read and refused.
    void missingJobFileIsNamed()
    {
        const QString file = path(QStringLiteral("none.vfjob"));
        QCOMPARE(std::get<QString>(JobFile::read(file)),
                 QStringLiteral("The job file %1 cannot be read: No such file or directory.").arg(file));
    }
};

QTEST_GUILESS_MAIN(JobFileTest)
#include "tst_JobFile.moc"
