#pragma once

#include "boards/PortLock.h"
#include "boards/UploadProgressParser.h"
#include "boards/UploadResult.h"
#include "exec/ProcessRun.h"
#include "firmware/HexImageCheck.h"
#include "firmware/ImageInspection.h"
#include "firmware/StagedImage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ConsoleLog;
class PortSystem;

// Uploads one image to one board as a Mega 2560, writing every step into the transcript it is given,
// and ends with one result. Before the tool runs, the image is read once and checked, and the port is
// checked without opening it: a bad image or an unusable port never gets as far as resetting the board.
// It raises no alert: what the operator is told beyond the transcript is decided from its result.
class FirmwareUpload : public QObject
{
    Q_OBJECT

public:
    // `ports` answers the port check; shared, because the check runs on a worker that may outlive the upload.
    FirmwareUpload(ConsoleLog& console, RunLimits limits, std::shared_ptr<const PortSystem> ports,
                   QObject* parent = nullptr);

    // Runs when an upload has ended and its result is complete, before anything of the ending shows:
    // the upload stays busy until `report` is called (on the GUI thread), which then writes the ending
    // into the transcript and emits finished(). Without one, an upload reports its end at once.
    using Finisher = std::function<void(const UploadResult& result, std::function<void()> report)>;
    void setFinisher(Finisher finisher) { m_finisher = std::move(finisher); }

    // Does nothing while an upload runs.
    void start(const UploadRequest& request);
    // Stops a running upload and everything the tool started; it ends Cancelled.
    void cancel();
    // The board left while its upload ran: the tool is stopped at once and the upload fails, saying so.
    void endBecauseUnplugged();

    bool isRunning() const { return m_running; }
    const UploadRequest& request() const { return m_request; }
    const UploadProgress& progress() const { return m_progress.progress(); }
    // The result of the last upload, complete once finished() was emitted.
    const UploadResult& result() const { return m_result; }

    // The image the last upload read and checked, for a retry to flash the same bytes; null when it did
    // not get as far.
    const std::shared_ptr<const InspectedImage>& readImage() const { return m_readImage; }
    // No retry follows: the bytes need not be kept.
    void releaseReadImage()
    {
        m_readImage.reset();
        m_request.readImage.reset();
    }

    // An upload that succeeds keeps its port's lock for whoever goes on with the board (the boot check),
    // who takes it with takePortLock(); set before start().
    void setKeepsPortLockAfterSuccess(bool keeps) { m_keepsPortLock = keeps; }
    // The lock kept after a success; not held otherwise. Taking it leaves none here.
    FileLock takePortLock() { return std::exchange(m_keptPortLock, FileLock()); }

    // Why an upload fails when its board is pulled out while it runs.
    static QString unpluggedReason();
    // Why an upload fails without running the tool when another station flashes its board.
    static QString portBusyReason(const QString& port);
    // How long a tool that failed on its port waits for the port to go (or the board to be reported
    // unplugged) before its own error is taken as the reason.
    static constexpr int portGoneWaitMs = 1500;

Q_SIGNALS:
    void progressChanged();
    // The board's own copy was made (see UploadResult::flashedSerial); the tool starts next.
    void imagePatched();
    // The ending is in the transcript.
    void finished(const UploadResult& result);

private:
    struct Prepared
    {
        StagedImage staged;
        std::shared_ptr<const InspectedImage> image;
        HexImageReport report;
        // The board's own copy, when the request asks for one.
        std::optional<ImagePatch> patch;
        // Held from before the image is staged until the tool has ended.
        FileLock lock;
        // Why the tool must not run: a refused image or an unusable port.
        QString failure;
        // The image is sound but not the one the upload requires.
        bool wrongImage = false;
    };
    static Prepared prepare(const UploadRequest& request, const PortSystem& ports);
    void startTool(const Prepared& prepared);
    void end(UploadOutcome outcome, const QString& error, std::optional<QString> output);
    void handleOutcome(const RunOutcome& outcome);
    // avrdude lost the port: a board pulled out mid-upload reads as that once its port has gone.
    void awaitPortGone(const QString& error, std::optional<QString> output);
    void checkPortGone();
    void report(const std::optional<QString>& output);

    ConsoleLog& m_console;
    RunLimits m_limits;
    std::shared_ptr<const PortSystem> m_ports;
    std::unique_ptr<ProcessRun> m_run;
    UploadProgressParser m_progress;
    UploadRequest m_request;
    UploadResult m_result;
    Finisher m_finisher;
    QElapsedTimer m_clock;
    // The private copy the tool reads; it goes when the upload ends.
    StagedImage m_staged;
    FileLock m_portLock;
    bool m_keepsPortLock = false;
    FileLock m_keptPortLock;
    std::shared_ptr<const InspectedImage> m_readImage;
    bool m_running = false;
    bool m_staging = false;
    bool m_cancelRequested = false;
    bool m_unplugged = false;
    // The tool's ending held while its port may be going.
    struct HeldEnding
    {
        QString error;
        std::optional<QString> output;
    };
    std::optional<HeldEnding> m_held;
    QTimer m_portGoneCheck;
    QElapsedTimer m_portGoneClock;
    // Continuations of background steps die with the upload.
    QObject m_context;
};
