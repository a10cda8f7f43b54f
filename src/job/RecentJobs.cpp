/*
 * Builds the new list from the old one and the path just opened; the caller's list is left as it
 * is.
 */
#include "job/RecentJobs.h"

#include <QDir>

namespace RecentJobs {

QStringList withOpened(const QStringList& recent, const QString& opened)
{
    const QString path = QDir::cleanPath(opened);
    QStringList made{path};
    for (const QString& earlier : recent) {
        if (made.size() == maxCount)
            break;
        // Both are cleaned before comparing, so jobs/../a.vfjob and a.vfjob count as one.
        if (!earlier.isEmpty() && QDir::cleanPath(earlier) != path)
            made.append(earlier);
    }
    return made;
}

} // namespace RecentJobs
