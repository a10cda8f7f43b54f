#pragma once

#include <QString>
#include <functional>

class WindowInstance;

// What a window started on settings that another window has open does instead of opening: it says so
// and, when the operator wants, brings that window forward.
namespace AnotherWindowOffer {

enum class Choice
{
    BringForward,
    Quit,
};

// Asks the operator which, with the settings file named; tests answer it themselves.
using Asker = std::function<Choice(const QString& settingsFile)>;

// Message boxes of their own (no window is open yet): the question, and that the open window did not
// answer.
Choice askWithDialog(const QString& settingsFile);
void tellUnreachableWithDialog();

// Asks, then, when so chosen, asks the open window to come forward and waits for its answer; when none
// comes, `tellUnreachable` says so. Returns the program's exit status: 1 when the open window could not
// be reached, else 0.
int offer(WindowInstance& instance, const QString& settingsFile, const Asker& ask,
          const std::function<void()>& tellUnreachable);

// The sentences the operator reads.
QString openAlready();
QString unreachable();

} // namespace AnotherWindowOffer
