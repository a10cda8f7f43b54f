/*
 * Counts how uploads ended, in all and per image, and turns the counts into a line of text, or
 * into JSON and back. toJson() and fromJson() share their field names and must change together, or
 * a stored count reads back as 0. Text that is not JSON gives an empty tally.
 */
#include "station/StationTally.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("StationMode", text);
}

// A field that is missing or not a number reads as 0, and a negative one is raised to it: -3
// becomes 0.
int countIn(const QJsonObject& object, QLatin1StringView key)
{
    return std::max(0, object.value(key).toInt());
}

} // namespace

void StationTally::count(bool wasDone, const QString& sha256, const QString& fileName)
{
    ++(wasDone ? done : failed);
    if (sha256.isEmpty())
        return;
    auto image = std::ranges::find(images, sha256, &ImageCount::sha256);
    if (image == images.end()) {
        images.append({sha256, fileName, 0, 0});
        // append() may move the list's storage, which makes the iterator from the search invalid,
        // so it is taken anew and points at the entry just added.
        image = images.end() - 1;
    }
    ++(wasDone ? image->done : image->failed);
}

QString StationTally::imagesText() const
{
    QStringList parts;
    for (const ImageCount& count : images) {
        QString part = tr("%1 %2: %3").arg(count.fileName, count.sha256.left(12)).arg(count.done);
        if (count.failed > 0)
            part += tr(" · Failed %1").arg(count.failed);
        parts.append(part);
    }
    return parts.join(QStringLiteral(" — "));
}

QByteArray StationTally::toJson() const
{
    QJsonArray imageList;
    for (const ImageCount& image : images)
        imageList.append(QJsonObject{{QStringLiteral("sha256"), image.sha256},
                                     {QStringLiteral("fileName"), image.fileName},
                                     {QStringLiteral("done"), image.done},
                                     {QStringLiteral("failed"), image.failed}});
    QJsonObject object{{QStringLiteral("done"), done},
                       {QStringLiteral("failed"), failed},
                       {QStringLiteral("images"), imageList}};
    // The text carries its offset from UTC, such as +02:00, so it names the same moment when read
    // in another time zone; fromJson() turns it into local time.
    if (since.isValid())
        object.insert(QStringLiteral("since"),
                      since.toOffsetFromUtc(since.offsetFromUtc()).toString(Qt::ISODateWithMs));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

StationTally StationTally::fromJson(const QByteArray& json)
{
    StationTally tally;
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    tally.done = countIn(object, QLatin1StringView("done"));
    tally.failed = countIn(object, QLatin1StringView("failed"));
    for (const QJsonValue& value : object.value(QLatin1StringView("images")).toArray()) {
        if (tally.images.size() >= maxImages)
            break;
        const QJsonObject image = value.toObject();
        const QString sha256 = image.value(QLatin1StringView("sha256")).toString();
        // count() finds an image by its SHA-256, so an entry without one is skipped, and of two
        // with the same one the first is kept.
        if (sha256.isEmpty() ||
            std::ranges::find(tally.images, sha256, &ImageCount::sha256) != tally.images.end())
            continue;
        tally.images.append({sha256, image.value(QLatin1StringView("fileName")).toString(),
                             countIn(image, QLatin1StringView("done")),
                             countIn(image, QLatin1StringView("failed"))});
    }
    const QDateTime since =
        QDateTime::fromString(object.value(QLatin1StringView("since")).toString(), Qt::ISODateWithMs);
    if (since.isValid())
        tally.since = since.toLocalTime();
    return tally;
}
