#include "app/WindowAlerts.h"

#include "app/AlertPresenter.h"
#include "app/WindowSession.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    // A free function has no class to take the translation context from, so it is named here.
    return QCoreApplication::translate("WindowAlerts", text);
}

} // namespace

void WindowAlerts::attach(WindowSession& session, QWidget& window)
{
    WindowState& state = session.state();

    const QString coreMessage =
        tr("The Arduino AVR platform is not installed. This is required to upload firmware to Arduino Mega "
           "boards.\n\nWould you like to install it now? This will take about 1-2 minutes.");
    new AlertPresenter(
        state, window,
        {.title = tr("Arduino AVR Core Required"),
         .message = [coreMessage] { return coreMessage; },
         .icon = QMessageBox::Question,
         .isRaised = &WindowState::showCoreInstallAlert,
         .setRaised = &WindowState::setShowCoreInstallAlert,
         .raisedChanged = &WindowState::showCoreInstallAlertChanged,
         .buttons = {{tr("Cancel"), true, [&state] { state.setIsInstallingCore(false); }},
                     {tr("Install AVR Core"), false, [&session] { session.installAvrCore(); }}}});

    const QString architectureMessage =
        tr("The installed AVR core is not compatible with your Mac's processor. This happens when an Intel "
           "version was installed on an Apple Silicon Mac.\n\nReinstalling will download the correct version "
           "for your Mac.");
    new AlertPresenter(state, window,
                       {.title = tr("Architecture Mismatch"),
                        .message = [architectureMessage] { return architectureMessage; },
                        .icon = QMessageBox::Warning,
                        .isRaised = &WindowState::showArchitectureError,
                        .setRaised = &WindowState::setShowArchitectureError,
                        .raisedChanged = &WindowState::showArchitectureErrorChanged,
                        .buttons = {{tr("Cancel"), true, {}}, {tr("Reinstall AVR Core"), false, [&session] {
                                                                   session.reinstallAvrCore();
                                                               }}}});

    new AlertPresenter(state, window,
                       {.title = tr("Error"),
                        .message = [&state] { return state.errorMessage(); },
                        .icon = QMessageBox::Critical,
                        .isRaised = &WindowState::showError,
                        .setRaised = &WindowState::setShowError,
                        .raisedChanged = &WindowState::showErrorChanged,
                        .messageChanged = &WindowState::errorMessageChanged,
                        .buttons = {{tr("OK"), true, {}}}});
}
