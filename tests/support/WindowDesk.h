#pragma once

#include "StandInDesk.h"
#include "app/ContentView.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

// What a window test opens the window on: stand-in boards, a folder of images that the folder dialog
// answers, and the window's own files (upload record, settings, sysfs tree) beside the home, never the
// user's. Every window opened on one desk shares its record, its sysfs tree and its slot dialog.
class WindowDesk
{
public:
    // A board's tty placed in the desk's sysfs tree at a USB path ("1-1/1-1.3").
    struct UsbSlot
    {
        QString tty;
        QString usbPath;
    };

    struct Options
    {
        // The stand-in arduino-cli's script; the files StandInDesk lays out are there whichever it is.
        QString tool = StandInDesk::tool();
        // What `board list` prints; empty, nothing.
        QString listing{};
        // What `upload` does, as bash with $port set; empty, StandInDesk's own.
        QString upload{};
        // The images in the folder, each the smallest one the check accepts.
        QStringList images{QStringLiteral("blink.hex")};
        QList<UsbSlot> usbSlots{};
        // How long the watch must be quiet at launch; empty, the window's own.
        std::optional<std::chrono::milliseconds> firstListingSettling{};
        // Settings kept on the desk, so that the next window opened on it comes back as the last one was
        // left; otherwise each window starts from settings of its own.
        bool remembers = false;
    };

    explicit WindowDesk(const Options& options);

    const StandInDesk& boards() const { return m_boards; }
    const FakeHome& home() const { return m_boards.home(); }
    QString imageFolder() const { return home().scratchPath() + QStringLiteral("/images"); }
    QString recordFolder() const { return home().scratchPath() + QStringLiteral("/records"); }
    QString settingsFile() const { return home().scratchPath() + QStringLiteral("/station.ini"); }
    QString sysRoot() const { return home().scratchPath() + QStringLiteral("/sys"); }

    // Replaces what the watch reports with `events`, one a line.
    void setEvents(const QStringList& events) const;

    // The slot dialog's next answer; once they are used up, it is cancelled.
    void answerSlotName(const std::optional<QString>& answer) const { m_slotAnswers->append(answer); }
    // What the slot dialog asked, in order.
    QStringList slotQuestions() const { return *m_slotQuestions; }

    // `folder`: what the folder dialog answers instead of the image folder.
    ContentView::Dependencies dependencies(const QString& folder = QString()) const;

private:
    StandInDesk m_boards;
    const std::optional<std::chrono::milliseconds> m_firstListingSettling;
    const bool m_remembers;
    // The slot dialog of every window opened on the desk reads and writes these after dependencies()
    // has returned.
    const std::shared_ptr<QList<std::optional<QString>>> m_slotAnswers =
        std::make_shared<QList<std::optional<QString>>>();
    const std::shared_ptr<QStringList> m_slotQuestions = std::make_shared<QStringList>();
};
