#include "station/StationSettings.h"

#include <QCoreApplication>

namespace {

constexpr QLatin1StringView firmwareFolderKey("station/firmwareFolder");
constexpr QLatin1StringView imageFileNameKey("station/imageFileName");
constexpr QLatin1StringView tickedBoardsKey("station/tickedBoards");
constexpr QLatin1StringView stationModeKey("station/stationMode");
constexpr QLatin1StringView windowGeometryKey("window/geometry");
constexpr QLatin1StringView portKey("port");
constexpr QLatin1StringView serialNumberKey("serialNumber");

} // namespace

StationSettings::StationSettings()
    : m_settings(std::make_unique<QSettings>())
{}

StationSettings::StationSettings(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{}

StationSettings::~StationSettings() = default;

QString StationSettings::firmwareFolder() const
{
    return m_settings->value(firmwareFolderKey).toString();
}

void StationSettings::setFirmwareFolder(const QString& folder)
{
    m_settings->setValue(firmwareFolderKey, folder);
}

QString StationSettings::imageFileName() const
{
    return m_settings->value(imageFileNameKey).toString();
}

void StationSettings::setImageFileName(const QString& fileName)
{
    m_settings->setValue(imageFileNameKey, fileName);
}

QList<BoardIdentity> StationSettings::tickedBoards() const
{
    QList<BoardIdentity> boards;
    const int count = m_settings->beginReadArray(tickedBoardsKey);
    for (int index = 0; index < count; ++index) {
        m_settings->setArrayIndex(index);
        BoardIdentity board{m_settings->value(portKey).toString(),
                            m_settings->value(serialNumberKey).toString()};
        if (!board.port.isEmpty())
            boards.append(std::move(board));
    }
    m_settings->endArray();
    return boards;
}

void StationSettings::setTickedBoards(const QList<BoardIdentity>& boards)
{
    // A shorter list must not leave the old entries behind it.
    m_settings->remove(tickedBoardsKey);
    m_settings->beginWriteArray(tickedBoardsKey, int(boards.size()));
    for (int index = 0; index < boards.size(); ++index) {
        m_settings->setArrayIndex(index);
        m_settings->setValue(portKey, boards[index].port);
        m_settings->setValue(serialNumberKey, boards[index].serialNumber);
    }
    m_settings->endArray();
}

bool StationSettings::stationMode() const
{
    return m_settings->value(stationModeKey, false).toBool();
}

void StationSettings::setStationMode(bool on)
{
    m_settings->setValue(stationModeKey, on);
}

QByteArray StationSettings::windowGeometry() const
{
    return m_settings->value(windowGeometryKey).toByteArray();
}

void StationSettings::setWindowGeometry(const QByteArray& geometry)
{
    m_settings->setValue(windowGeometryKey, geometry);
}

bool StationSettings::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
