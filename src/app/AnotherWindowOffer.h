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

// A message box of its own (no window is open yet).
Choice askWithDialog(const QString& settingsFile);

// Asks, then asks the open window to come forward when so chosen, waiting for its answer; when it does
// not answer, says so in a message box (none from `ask` in tests: `tellUnreachable` stands in). Returns
// the program's exit status: 0, or 1 when the open window could not be reached.
int offer(WindowInstance& instance, const QString& settingsFile, const Asker& ask,
          const std::function<void()>& tellUnreachable);

// The sentences the operator reads.
QString openAlready();
QString unreachable();

} // namespace AnotherWindowOffer
