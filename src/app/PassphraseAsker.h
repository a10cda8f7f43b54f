#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Asks for the engineer's passphrase before the operator view is left: what was typed, or nothing when
// the person cancelled. Tests answer it themselves.
using PassphraseAsker = std::function<std::optional<QString>()>;

// Whether a passphrase typed is the engineer's; the job's own check (a salted hash's verification).
using PassphraseCheck = std::function<bool(const QString& passphrase)>;

// A small dialog of its own, modal over `parent`, that shows dots for what is typed.
PassphraseAsker systemPassphraseAsker(QWidget* parent);
