#pragma once

#include "app/JobDialogs.h"
#include "app/SystemFileActions.h"
#include "job/ProductionJob.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

class ConsoleLog;
class FirmwareFolder;
class Station;
class StationSettings;
class WindowState;

// The File menu's production jobs: opening one (its image chosen, its options the station's), making one
// from the current settings, saving it elsewhere, closing it, and the jobs opened last. Files are read,
// images hashed and passphrases hashed off the GUI thread; what a job means is src/job's and the station's.
class WindowJobs : public QObject
{
    Q_OBJECT

public:
    struct Dialogs
    {
        JobFileOpener openFile;
        NewJobAsker askNewJob;
        SaveFileChooser saveFile;
    };

    WindowJobs(Station& station, StationSettings& settings, FirmwareFolder& folder, WindowState& state,
               ConsoleLog& console, Dialogs dialogs, std::function<void(const QString&)> raiseError,
               QObject* parent = nullptr);

    // The job open now, as read or saved; none when the station runs by the operator's own choices.
    const std::optional<ProductionJob>& job() const { return m_job; }
    const QString& jobPath() const { return m_jobPath; }
    // The job files opened last, the latest first.
    QStringList recentJobs() const;
    // Whether a recent job's file was there when last looked at (checkRecentJobs()); true until known.
    bool recentJobIsThere(const QString& path) const { return !m_recentGone.contains(path); }
    // Looks whether the recent jobs' files are still there, off the GUI thread (a folder may sit on a
    // slow mount); recentJobsChanged() follows when that changed.
    void checkRecentJobs();

    // File > Open Job...
    void openJob();
    // Reads the job at `path` and, unless it is refused (the error alert says why, nothing changes), opens
    // it.
    void openJobFile(const QString& path);
    // File > New Job from Current Settings...
    void newJobFromCurrentSettings();
    // File > Save Job As...: nothing without a job open.
    void saveJobAs();
    // File > Close Job: the station goes back to the operator's own options.
    void closeJob();
    // Reading, hashing or saving runs.
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    // A job was opened, saved under another name, or closed.
    void jobChanged();
    void recentJobsChanged();
    void busyChanged();

private:
    void take(const ProductionJob& job, const QString& path, const QString& told);
    // A job written by New Job or Save Job As, or why it was not: taken as the one open, or said.
    void takeSaved(const std::variant<ProductionJob, QString>& saved, const QString& path);
    void chooseImage(const QString& imagePath);
    void fail(const QString& message);
    // Says why nothing is done while uploads run; false when none runs.
    bool refusesWhileUploading();
    void setBusy(bool busy);
    QString startFolder() const;

    Station& m_station;
    StationSettings& m_settings;
    FirmwareFolder& m_folder;
    WindowState& m_state;
    ConsoleLog& m_console;
    Dialogs m_dialogs;
    std::function<void(const QString&)> m_raiseError;
    std::optional<ProductionJob> m_job;
    QString m_jobPath;
    // The station's options before the first job was opened: what closing the job goes back to.
    StationOptions m_ownOptions;
    // The job's image, chosen once its folder has been listed.
    std::optional<QString> m_imageToChoose;
    // The recent jobs whose files were not there when last looked at.
    QStringList m_recentGone;
    bool m_busy = false;
};
