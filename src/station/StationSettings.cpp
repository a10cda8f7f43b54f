#include "station/StationSettings.h"

#include "station/StationOptions.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

constexpr QLatin1StringView firmwareFolderKey("station/firmwareFolder");
constexpr QLatin1StringView imageFileNameKey("station/imageFileName");
constexpr QLatin1StringView tickedBoardsKey("station/tickedBoards");
constexpr QLatin1StringView stationModeKey("station/stationMode");
constexpr QLatin1StringView windowGeometryKey("window/geometry");
constexpr QLatin1StringView uploadRetriesKey("station/uploadRetries");
constexpr QLatin1StringView slotNamesGroup("slotNames");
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
                            m_settings->value(serialNumberKey).toString(), QString()};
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

QString StationSettings::stationName() const
{
    // One line, as the record's column shows it.
    return m_settings->value(QLatin1StringView("station/name")).toString().simplified();
}

int StationSettings::uploadRetries() const
{
    return std::clamp(m_settings->value(uploadRetriesKey, 0).toInt(), 0, StationOptions::maxRetries);
}

void StationSettings::setUploadRetries(int retries)
{
    m_settings->setValue(uploadRetriesKey, std::clamp(retries, 0, StationOptions::maxRetries));
}

namespace {

// A USB path holds dots and dashes, which a key may hold, but a key must not hold a slash.
QString slotKey(const QString& slot)
{
    return QString::fromLatin1(slot.toUtf8().toPercentEncoding());
}

QString slotPath(const QString& key)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.toLatin1()));
}

} // namespace

QString StationSettings::slotName(const QString& slot) const
{
    return slot.isEmpty() ? QString() : slotNames().value(slot);
}

QMap<QString, QString> StationSettings::slotNames() const
{
    QMap<QString, QString> names;
    m_settings->beginGroup(slotNamesGroup);
    for (const QString& key : m_settings->childKeys())
        names.insert(slotPath(key), m_settings->value(key).toString());
    m_settings->endGroup();
    return names;
}

void StationSettings::setSlotNames(const QMap<QString, QString>& names)
{
    m_settings->remove(slotNamesGroup);
    m_settings->beginGroup(slotNamesGroup);
    for (auto name = names.cbegin(); name != names.cend(); ++name) {
        if (!name.key().isEmpty())
            m_settings->setValue(slotKey(name.key()), name.value());
    }
    m_settings->endGroup();
}

bool StationSettings::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
