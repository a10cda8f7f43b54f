/*
 * Writes the files a window test needs, then hands out dependencies that point at them. The
 * constructor lays out the listing, upload script, images and sysfs tree once; each call of
 * dependencies() builds a fresh set over the same folders and the same slot answers.
 */
#include "WindowDesk.h"

#include "FakeSysfs.h"
#include "StandInImage.h"
#include "StandInPorts.h"

#include <QDir>
#include <QFile>
#include <QTest>

WindowDesk::WindowDesk(const Options& options)
    : m_boards(options.tool)
    , m_firstListingSettling(options.firstListingSettling)
    , m_remembers(options.remembers)
{
    // On failure QVERIFY marks the test failed and returns, so the rest of the layout is left
    // undone.
    QVERIFY(home().isValid());
    if (!options.listing.isEmpty())
        m_boards.write(QStringLiteral("listing"), options.listing);
    if (!options.upload.isEmpty())
        m_boards.setUpload(options.upload);
    QVERIFY(QDir().mkpath(imageFolder()));
    for (const QString& name : options.images) {
        QFile image(imageFolder() + u'/' + name);
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write(smallestImage);
    }
    for (const UsbSlot& slot : options.usbSlots)
        QVERIFY(addTtyToSysfs(sysRoot(), slot.tty, acmDevicePath(slot.usbPath)));
}

void WindowDesk::setEvents(const QStringList& events) const
{
    QString lines;
    for (const QString& event : events)
        lines += event + u'\n';
    m_boards.write(QStringLiteral("events"), lines);
}

ContentView::Dependencies WindowDesk::dependencies(const QString& folder) const
{
    ContentView::Dependencies dependencies;
    dependencies.folderChooser = [folder = folder.isEmpty() ? imageFolder() : folder](const QString&) {
        return std::optional(folder);
    };
    dependencies.portSystem = std::make_shared<OpenPorts>();
    dependencies.firstListingSettling = m_firstListingSettling;
    dependencies.uploadRecordFolder = recordFolder();
    // Left empty otherwise, which makes WindowDriver choose a settings file in its own scratch
    // folder.
    if (m_remembers)
        dependencies.settingsFile = settingsFile();
    dependencies.sysRoot = sysRoot();
    dependencies.slotNameAsker = [answers = m_slotAnswers,
                                  questions = m_slotQuestions](const SlotNaming& naming) {
        questions->append(naming.question());
        // An answer queued as std::nullopt cancels one question, and later answers stay in line
        // for the next ones.
        return answers->isEmpty() ? std::optional<QString>() : answers->takeFirst();
    };
    return dependencies;
}
