/*
 * Handles a start on settings another window already holds. offer gets the operator's choice
 * through the passed Asker, sends the request through WindowInstance and turns the answer into an
 * exit status. The two dialog functions are the on-screen versions of its callbacks, so offer
 * itself creates no message box.
 */
#include "app/AnotherWindowOffer.h"

#include "app/WindowInstance.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <optional>

namespace AnotherWindowOffer {

namespace {

// These are free functions without a QObject, so the translation context is named by hand.
QString tr(const char* text)
{
    return QCoreApplication::translate("AnotherWindowOffer", text);
}

} // namespace

QString openAlready()
{
    return tr("Vantrel Firmware Uploader is already open with these settings.");
}

QString unreachable()
{
    return tr("The open window did not answer. Look for it on another desktop or screen, or close it and "
              "start again.");
}

Choice askWithDialog(const QString& settingsFile)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(tr("Vantrel Firmware Uploader"));
    box.setTextFormat(Qt::PlainText);
    box.setText(openAlready());
    box.setInformativeText(
        tr("One window per settings (%1): a second one would flash the same boards and overwrite what the "
           "first remembers.")
            .arg(settingsFile));
    QPushButton* const bringForward = box.addButton(tr("Bring It Forward"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Close);
    box.setDefaultButton(bringForward);
    box.exec();
    // Comparing with the one accepting button makes every other way out, such as Close or Escape,
    // count as Quit.
    return box.clickedButton() == bringForward ? Choice::BringForward : Choice::Quit;
}

void tellUnreachableWithDialog()
{
    QMessageBox box(QMessageBox::Warning, tr("Vantrel Firmware Uploader"), unreachable(), QMessageBox::Close);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int offer(WindowInstance& instance, const QString& settingsFile, const Asker& ask,
          const std::function<void()>& tellUnreachable)
{
    if (ask(settingsFile) != Choice::BringForward)
        return 0;
    // No window of this program is open: waiting for the answer in an event loop of its own blocks none.
    QEventLoop waiting;
    // Empty means no answer yet, which differs from an answer of false. The connection is made
    // before the request goes out, so an immediate answer is recorded too.
    std::optional<bool> cameForward;
    QObject::connect(&instance, &WindowInstance::askAnswered, &waiting, [&](bool answered) {
        cameForward = answered;
        waiting.quit();
    });
    instance.askFirstToComeForward();
    // The answer may come before the loop runs (a socket that is not there says so at once).
    if (!cameForward)
        waiting.exec();
    // A loop that ended without an answer counts like a refusal: the operator is told and the
    // status is 1.
    if (cameForward.value_or(false))
        return 0;
    tellUnreachable();
    return 1;
}

} // namespace AnotherWindowOffer
