#pragma once

#include "FileBytes.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The SHA-256 of a file's bytes, lower-case hex, as a job names its image.
inline QString sha256OfFile(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex());
}

// The fields of a job that flashes `imagePath` as it is now, named `name`; `more` is merged in.
inline QJsonObject jobFields(const QString& name, const QString& imagePath, const QJsonObject& more = {})
{
    QJsonObject fields{{"format", 1},
                       {"name", name},
                       {"image", QJsonObject{{"path", imagePath}, {"sha256", sha256OfFile(imagePath)}}}};
    for (auto field = more.begin(); field != more.end(); ++field)
        fields.insert(field.key(), field.value());
    return fields;
}

// Writes a job file as an engineer's editor would.
inline void writeJobFile(const QString& path, const QJsonObject& fields)
{
    replaceFile(path, QJsonDocument(fields).toJson());
}
