#pragma once

#include <QString>

// What curl's exit status means for the download of the install script, in the operator's words, and
// what to do without a connection.
namespace DownloadFailure {

// "could not reach the download server: is this computer online?" for 6 and 7, and so on; a general
// sentence for a status it does not know.
QString reason(int curlExitCode);
// The alert's message for a download that ended with that status.
QString alertText(int curlExitCode);

} // namespace DownloadFailure
