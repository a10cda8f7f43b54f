#pragma once

#include "boards/BoardIdentity.h"

#include <QList>
#include <QMap>
#include <QSettings>
#include <QString>
#include <memory>

// What the window remembers between launches: the last firmware folder, the chosen image (by file name),
// the ticked boards (by identity), the station's options that the operator sets (retries, slot names,
// station mode), and the window's place and size. A thin layer over QSettings so that the keys live in
// one place and tests can point it at a file of their own.
class StationSettings
{
public:
    // The application's own settings, filed under the running application's organisation and name.
    StationSettings();
    // Settings kept in the INI file at `filePath`, for tests: never the user's settings.
    explicit StationSettings(const QString& filePath);
    ~StationSettings();
    StationSettings(const StationSettings&) = delete;
    StationSettings& operator=(const StationSettings&) = delete;

    QString firmwareFolder() const;
    void setFirmwareFolder(const QString& folder);

    QString imageFileName() const;
    void setImageFileName(const QString& fileName);

    QList<BoardIdentity> tickedBoards() const;
    void setTickedBoards(const QList<BoardIdentity>& boards);

    bool stationMode() const;
    void setStationMode(bool on);

    // Where the window was and how large, as the window saved it; empty before it ever closed.
    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray& geometry);
    // "Retry a failed upload up to N times": 0 to StationOptions::maxRetries, 0 when never set.
    int uploadRetries() const;
    void setUploadRetries(int retries);

    // What the operator named each slot (by its USB path); empty when unnamed.
    QString slotName(const QString& slot) const;
    // Every named slot with its name.
    QMap<QString, QString> slotNames() const;
    // Exactly these: names of other slots are forgotten.
    void setSlotNames(const QMap<QString, QString>& names);

    // The station's name in the upload record (station/name, set by hand); empty: the host's name.
    QString stationName() const;

    // Writes pending changes to storage now; returns whether that worked (QSettings says no more).
    bool sync();
    QString fileName() const { return m_settings->fileName(); }

private:
    std::unique_ptr<QSettings> m_settings;
};
