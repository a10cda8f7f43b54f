#pragma once

#include <QString>
#include <QStringList>

// The job files opened last, the latest first, as File > Open Recent Job lists them.
namespace RecentJobs {

inline constexpr qsizetype maxCount = 8;

// `recent` with `opened` in front: never twice, at most maxCount.
QStringList withOpened(const QStringList& recent, const QString& opened);

} // namespace RecentJobs
