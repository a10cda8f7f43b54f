/*
 * Turns the JSON printed by the tool's version command into a version string, and that result into
 * display text. Parsing tries the output as one document first and then line by line through the
 * same helper; the first version found wins.
 */
#include "toolchain/ToolVersion.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace ToolVersion {

namespace {

std::optional<QString> versionOf(QByteArrayView json)
{
    // Each failure ends as an empty string: invalid JSON gives a null document with an empty
    // object, and a missing or non-text value reads as empty.
    const QString version =
        QJsonDocument::fromJson(json.toByteArray()).object().value(u"VersionString").toString().trimmed();
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

} // namespace

std::optional<QString> parse(QByteArrayView output)
{
    if (const std::optional<QString> version = versionOf(output))
        return version;
    // A notice on a line of its own (an update hint, a warning) must not cost the version.
    const QList<QByteArray> lines = output.toByteArray().split('\n');
    for (const QByteArray& line : lines) {
        if (const std::optional<QString> version = versionOf(line))
            return version;
    }
    return std::nullopt;
}

QString shown(const std::optional<QString>& version, Presence presence)
{
    // Missing is tested first, so a version passed along with it is not shown.
    if (presence == Presence::Missing)
        return QCoreApplication::translate("ToolVersion", "not installed");
    if (version)
        return *version;
    return QCoreApplication::translate("ToolVersion", "unknown");
}

} // namespace ToolVersion
