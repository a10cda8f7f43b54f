/*
 * Turns a curl exit status into a translated reason, and wraps that reason in the full alert text.
 */
#include "toolchain/DownloadFailure.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("DownloadFailure", text);
}

} // namespace

// The reason starts in lower case because alertText sets it after a colon.
QString DownloadFailure::reason(int curlExitCode)
{
    switch (curlExitCode) {
    case 6: // the host name could not be resolved
    case 7: // no connection to the host
        return tr("could not reach the download server: is this computer online?");
    case 22: // an HTTP error status
        return tr("the download server refused the request");
    case 28:
        return tr("the download timed out");
    default:
        return tr("the install script could not be downloaded");
    }
}

QString DownloadFailure::alertText(int curlExitCode)
{
    // Status 28, for example, gives "Installation failed with exit code 28: the download timed
    // out."
    return tr("Installation failed with exit code %1: %2.\n\nWithout a connection, put arduino-cli into "
              "~/bin "
              "yourself: this window notices it there by itself.")
        .arg(curlExitCode)
        .arg(reason(curlExitCode));
}
