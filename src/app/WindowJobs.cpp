#include "app/WindowJobs.h"

#include "core/ConsoleLog.h"
#include "core/InBackground.h"
#include "firmware/FirmwareFolder.h"
#include "firmware/ImageInspection.h"
#include "job/EngineerPassphrase.h"
#include "job/JobFile.h"
#include "job/RecentJobs.h"
#include "station/Station.h"
#include "station/StationSettings.h"
#include "ui/WindowState.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

namespace {

using JobRead = std::variant<ProductionJob, QString>;

QList<SaveFileQuestion::Filter> jobFilters()
{
    return {{WindowJobs::tr("Production jobs"), QStringLiteral("vfjob")}};
}

// A job's name as a file name: nothing in it may name another folder.
QString fileNameFor(const QString& jobName)
{
    QString name = jobName.simplified();
    name.replace(u'/', u'-');
    return name + QStringLiteral(".vfjob");
}

} // namespace

WindowJobs::WindowJobs(Station& station, StationSettings& settings, FirmwareFolder& folder,
                       WindowState& state, ConsoleLog& console, Dialogs dialogs,
                       std::function<void(const QString&)> raiseError, QObject* parent)
    : QObject(parent)
    , m_station(station)
    , m_settings(settings)
    , m_folder(folder)
    , m_state(state)
    , m_console(console)
    , m_dialogs(std::move(dialogs))
    , m_raiseError(std::move(raiseError))
    , m_ownOptions(station.options())
{
    // Connected after the remembered firmware's own listener: the job's image is the listing's last word.
    connect(&m_folder, &FirmwareFolder::hexFilesLoaded, this, [this] {
        if (!m_imageToChoose)
            return;
        const QString image = *std::exchange(m_imageToChoose, std::nullopt);
        for (const QString& listed : m_state.hexFiles()) {
            if (QFileInfo(listed).absoluteFilePath() == image) {
                m_state.setSelectedHexFile(listed);
                return;
            }
        }
        m_state.setSelectedHexFile(image);
    });
    connect(&m_folder, &FirmwareFolder::failed, this, [this] { m_imageToChoose.reset(); });
}

QStringList WindowJobs::recentJobs() const
{
    return m_settings.recentJobs();
}

void WindowJobs::checkRecentJobs()
{
    inBackground(
        this,
        [paths = recentJobs()] {
            QStringList gone;
            for (const QString& path : paths) {
                if (!QFileInfo::exists(path))
                    gone.append(path);
            }
            return gone;
        },
        [this](const QStringList& gone) {
            if (gone == m_recentGone)
                return;
            m_recentGone = gone;
            Q_EMIT recentJobsChanged();
        });
}

QString WindowJobs::startFolder() const
{
    if (!m_jobPath.isEmpty())
        return QFileInfo(m_jobPath).absolutePath();
    const QStringList recent = recentJobs();
    if (!recent.isEmpty())
        return QFileInfo(recent.first()).absolutePath();
    return m_state.hexDirectory().value_or(QDir::homePath());
}

void WindowJobs::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void WindowJobs::fail(const QString& message)
{
    m_console.appendToConsole(message);
    m_raiseError(message);
}

bool WindowJobs::refusesWhileUploading()
{
    if (!m_station.isUploading())
        return false;
    // Uploads under way flash what they began with; a job taking over halfway would leave their record
    // lines naming the wrong job.
    fail(tr("A job cannot be opened, saved or closed while uploads run: wait until they have ended."));
    return true;
}

void WindowJobs::openJob()
{
    if (m_busy || refusesWhileUploading())
        return;
    if (const std::optional<QString> path = m_dialogs.openFile(startFolder()))
        openJobFile(*path);
}

void WindowJobs::openJobFile(const QString& path)
{
    if (m_busy || refusesWhileUploading())
        return;
    setBusy(true);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    inBackground(
        this, [absolute] { return JobFile::read(absolute); },
        [this, absolute](const JobRead& read) {
            setBusy(false);
            if (const QString* refusal = std::get_if<QString>(&read)) {
                fail(*refusal);
                return;
            }
            const ProductionJob& job = std::get<ProductionJob>(read);
            take(job, absolute,
                 tr("Opened the job \"%1\" from %2: it flashes %3 (SHA-256 %4)")
                     .arg(job.name, absolute, QFileInfo(job.imagePath).fileName(), job.imageSha256.left(12)));
        });
}

void WindowJobs::newJobFromCurrentSettings()
{
    if (m_busy || refusesWhileUploading())
        return;
    const std::optional<QString> image = m_station.image();
    if (!image) {
        fail(tr("Choose the image the job is to flash first: a new job takes the chosen image."));
        return;
    }
    const std::optional<NewJobAnswer> answer =
        m_dialogs.askNewJob(m_job ? m_job->name : QFileInfo(*image).completeBaseName());
    if (!answer || answer->name.trimmed().isEmpty())
        return;
    const std::optional<QString> path = m_dialogs.saveFile(
        {tr("Save the New Job"), QDir(QFileInfo(*image).absolutePath()).filePath(fileNameFor(answer->name)),
         jobFilters()});
    if (!path)
        return;
    setBusy(true);
    // The options as the station runs now; the image's digest, the passphrase's hash and the file's writing
    // all wait on the disk or the CPU, so none of them runs here.
    inBackground(
        this,
        [imagePath = QFileInfo(*image).absoluteFilePath(), name = answer->name,
         passphrase = answer->passphrase, options = m_station.options(), path = *path]() -> JobRead {
            const InspectedImage inspected = ImageInspection::readAndCheck(imagePath);
            if (!inspected.report.isAccepted())
                return tr("The job was not saved: %1 cannot be uploaded: %2")
                    .arg(imagePath, inspected.report.refusal);
            ProductionJob job = ProductionJob::fromStation(name, imagePath, inspected.report.sha256, options);
            if (!passphrase.isEmpty()) {
                job.passphraseHash = EngineerPassphrase::hash(passphrase);
                if (job.passphraseHash.isEmpty())
                    return tr(
                        "The job was not saved: the engineer passphrase could not be hashed (too little "
                        "memory).");
            }
            return JobFile::write(job, path);
        },
        [this, path = *path](const JobRead& saved) { takeSaved(saved, path); });
}

void WindowJobs::saveJobAs()
{
    if (m_busy || !m_job || refusesWhileUploading())
        return;
    const std::optional<QString> path = m_dialogs.saveFile({tr("Save Job As"), m_jobPath, jobFilters()});
    if (!path)
        return;
    setBusy(true);
    inBackground(
        this, [job = *m_job, path = *path] { return JobFile::write(job, path); },
        [this, path = *path](const JobRead& saved) { takeSaved(saved, path); });
}

void WindowJobs::takeSaved(const JobRead& saved, const QString& path)
{
    setBusy(false);
    if (const QString* error = std::get_if<QString>(&saved)) {
        fail(*error);
        return;
    }
    const ProductionJob& job = std::get<ProductionJob>(saved);
    take(job, path,
         tr("Saved the job \"%1\" to %2: it flashes %3 (SHA-256 %4)")
             .arg(job.name, path, QFileInfo(job.imagePath).fileName(), job.imageSha256.left(12)));
}

void WindowJobs::closeJob()
{
    if (!m_job || refusesWhileUploading())
        return;
    StationOptions options = m_ownOptions;
    options.stationMode = m_station.options().stationMode;
    m_station.setOptions(options);
    const QString name = m_job->name;
    m_job.reset();
    m_jobPath.clear();
    m_console.appendToConsole(tr("Closed the job \"%1\": the station's own settings apply again").arg(name));
    Q_EMIT jobChanged();
}

void WindowJobs::take(const ProductionJob& job, const QString& path, const QString& told)
{
    // Uploads may have started while the file was read or written.
    if (refusesWhileUploading())
        return;
    if (!m_station.options().job)
        m_ownOptions = m_station.options();
    StationOptions options = job.stationOptions(m_ownOptions);
    options.stationMode = m_station.options().stationMode;
    m_station.setOptions(options);
    m_job = job;
    m_jobPath = path;
    m_settings.setRecentJobs(RecentJobs::withOpened(m_settings.recentJobs(), path));
    m_recentGone.removeAll(path);
    Q_EMIT recentJobsChanged();
    m_console.appendToConsole(told);
    chooseImage(job.imagePath);
    Q_EMIT jobChanged();
}

void WindowJobs::chooseImage(const QString& imagePath)
{
    m_imageToChoose = imagePath;
    m_folder.openFolder(QFileInfo(imagePath).absolutePath());
}
