#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The questions the File menu's job entries ask. Tests answer them themselves.

// Open Job...: the job file chosen, starting in `folder`; nothing when cancelled.
using JobFileOpener = std::function<std::optional<QString>(const QString& folder)>;

// What New Job from Current Settings... is told: the job's name and the engineer passphrase (empty: none).
struct NewJobAnswer
{
    QString name;
    QString passphrase;
};
// Asks for them, offering `suggestedName`; nothing when cancelled.
using NewJobAsker = std::function<std::optional<NewJobAnswer>(const QString& suggestedName)>;

// The platform's open dialog for .vfjob files, and a small dialog of its own, both modal over `parent`.
JobFileOpener systemJobFileOpener(QWidget* parent);
NewJobAsker systemNewJobAsker(QWidget* parent);
