#include "FakeHome.h"
#include "Transcript.h"
#include "boards/FirmwareUpload.h"
#include "core/ConsoleLog.h"
#include "core/WindowState.h"

#include <QFileInfo>
#include <QTest>

namespace {
const QString previousError = QStringLiteral("an earlier failure");
const QString image = QStringLiteral("/tmp/fw  folder/blink v2 (final).hex");
const QString port = QStringLiteral("/dev/ttyACM0");
const QString startLines = QStringLiteral("[T] \n=== Starting Upload ===\n"
                                          "[T] Port: /dev/ttyACM0\n"
                                          "[T] Firmware: blink v2 (final).hex\n"
                                          "[T] Board: arduino:avr:mega:cpu=atmega2560\n");

enum Alert
{
    NoAlert,
    CoreAlert,
    ArchitectureAlert,
    ErrorAlert
};
} // namespace

Q_DECLARE_METATYPE(Alert)

class FirmwareUploadTest : public QObject
{
    Q_OBJECT

    WindowState m_state;
    ConsoleLog m_console{m_state};
    FirmwareUpload m_upload{m_state, m_console, RunLimits{}};

    void uploadAndWait()
    {
        m_upload.uploadFirmware();
        QVERIFY(m_state.isUploading());
        QTRY_VERIFY_WITH_TIMEOUT(!m_state.isUploading(), 20000);
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void init()
    {
        m_state.setConsoleOutput(QString());
        m_state.setSelectedHexFile(image);
        m_state.setSelectedBoard(ArduinoBoard::make(port, QStringLiteral("Arduino Mega")));
        m_state.setShowError(false);
        m_state.setShowCoreInstallAlert(false);
        m_state.setShowArchitectureError(false);
        m_state.setErrorMessage(previousError);
    }

    void outcome_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("afterStart"); // the transcript after the four start lines
        QTest::addColumn<Alert>("alert");
        QTest::addColumn<QString>("errorMessage");

        const auto failing = [](const QString& stderrText) {
            return QStringLiteral("printf '%s\\n' '") + stderrText + QStringLiteral("' >&2; exit 1");
        };
        const auto failedWith = [](const QString& stderrText) {
            return "[T] " + stderrText + "\n[T] \n=== Upload Failed ===\n[T] Error: " + stderrText + "\n\n";
        };
        const QString coreMissing =
            QStringLiteral("Error during Upload: Platform arduino:avr is not installed");
        const QString lowerCpu = QStringLiteral("fork/exec avrdude: bad CPU type in executable");
        const QString upperCpu = QStringLiteral("fork/exec avrdude: Bad CPU type in executable");

        QTest::newRow("success")
            << "echo 'avrdude: 253952 bytes of flash written'; echo 'avrdude done.  Thank you.'"
            << "[T] avrdude: 253952 bytes of flash written\navrdude done.  Thank you.\n"
               "[T] avrdude: 253952 bytes of flash written\navrdude done.  Thank you.\n\n"
               "[T] \n=== Upload Complete ===\n"
            << NoAlert << previousError;
        QTest::newRow("core missing")
            << failing(coreMissing) << failedWith(coreMissing) << CoreAlert << previousError;
        QTest::newRow("bad CPU type")
            << failing(lowerCpu) << failedWith(lowerCpu) << ArchitectureAlert << previousError;
        QTest::newRow("Bad CPU type")
            << failing(upperCpu) << failedWith(upperCpu) << ArchitectureAlert << previousError;
        QTest::newRow("core missing wins over CPU type")
            << failing(coreMissing + " / " + upperCpu) << failedWith(coreMissing + " / " + upperCpu)
            << CoreAlert << previousError;
        QTest::newRow("CPU words in capitals only") << failing("BAD CPU TYPE") << failedWith("BAD CPU TYPE")
                                                    << ErrorAlert << "Upload failed: BAD CPU TYPE\n";
        QTest::newRow("core named but not missing")
            << failing("arduino:avr: programmer is not responding")
            << failedWith("arduino:avr: programmer is not responding") << ErrorAlert
            << "Upload failed: arduino:avr: programmer is not responding\n";
        QTest::newRow("core words in other case")
            << failing("Arduino:AVR Not Installed") << failedWith("Arduino:AVR Not Installed") << ErrorAlert
            << "Upload failed: Arduino:AVR Not Installed\n";
        QTest::newRow("non-zero exit, empty stderr, cause only on stdout")
            << "echo \"Platform 'arduino:avr' not installed\"; exit 2"
            << "[T] Platform 'arduino:avr' not installed\n"
               "[T] Platform 'arduino:avr' not installed\n\n"
               "[T] \n=== Upload Failed ===\n"
               "[T] Error: Command failed with exit code 2\n"
            << ErrorAlert << "Upload failed: Command failed with exit code 2";
    }

    void outcome()
    {
        QFETCH(QString, tool);
        QFETCH(QString, afterStart);
        QFETCH(Alert, alert);
        QFETCH(QString, errorMessage);

        FakeHome home;
        home.writeTool(tool);
        uploadAndWait();

        QCOMPARE(maskTimestamps(m_state.consoleOutput()), startLines + afterStart);
        QCOMPARE(m_state.showCoreInstallAlert(), alert == CoreAlert);
        QCOMPARE(m_state.showArchitectureError(), alert == ArchitectureAlert);
        QCOMPARE(m_state.showError(), alert == ErrorAlert);
        QCOMPARE(m_state.errorMessage(), errorMessage);
    }

    void toolGetsNineArgumentsReadOnceAtTheStart()
    {
        FakeHome home;
        home.writeTool(QStringLiteral("sleep 0.3; printf '<%s>' \"$#\" \"$@\""));
        m_upload.uploadFirmware();
        // Choosing something else while the tool runs does not change this upload.
        m_state.setSelectedHexFile(QStringLiteral("/tmp/other.hex"));
        m_state.setSelectedBoard(ArduinoBoard::make(QStringLiteral("/dev/ttyUSB9"), QStringLiteral("other")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_state.isUploading(), 20000);

        const QString arguments = "<9><upload><-v><-t><-p><" + port + "><-i><" + image +
                                  "><--fqbn><arduino:avr:mega:cpu=atmega2560>";
        QCOMPARE(maskTimestamps(m_state.consoleOutput()), startLines + "[T] " + arguments + "\n[T] " +
                                                              arguments +
                                                              "\n[T] \n=== Upload Complete ===\n");
    }

    void missingToolIsAPlainFailure()
    {
        FakeHome home; // nothing in ~/bin
        uploadAndWait();
        const QString prefix = QStringLiteral("Upload failed: ");
        QVERIFY(m_state.errorMessage().startsWith(prefix));
        const QString description = m_state.errorMessage().mid(prefix.size());
        QVERIFY2(description.contains(QStringLiteral("No such file")), qPrintable(description));
        QCOMPARE(maskTimestamps(m_state.consoleOutput()),
                 startLines + "[T] \n=== Upload Failed ===\n[T] Error: " + description + "\n");
        QVERIFY(m_state.showError());
        QVERIFY(!m_state.showCoreInstallAlert());
        QVERIFY(!m_state.showArchitectureError());
    }

    void nothingHappensWithoutBothSelections_data()
    {
        QTest::addColumn<bool>("hasImage");
        QTest::addColumn<bool>("hasBoard");
        QTest::newRow("no image") << false << true;
        QTest::newRow("no board") << true << false;
        QTest::newRow("neither") << false << false;
    }

    void nothingHappensWithoutBothSelections()
    {
        QFETCH(bool, hasImage);
        QFETCH(bool, hasBoard);
        FakeHome home;
        const QString marker = home.path() + QStringLiteral("/ran");
        home.writeTool("touch '" + marker + "'");
        if (!hasImage)
            m_state.setSelectedHexFile(std::nullopt);
        if (!hasBoard)
            m_state.setSelectedBoard(std::nullopt);

        m_upload.uploadFirmware();
        QVERIFY(!m_state.isUploading());
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(marker));
        QVERIFY(m_state.consoleOutput().isEmpty());
        QCOMPARE(m_state.errorMessage(), previousError);
        QVERIFY(!m_state.showError());
    }
};

QTEST_GUILESS_MAIN(FirmwareUploadTest)
#include "tst_FirmwareUpload.moc"
