/*
 * Clears the application's clipboard, then sets the transcript on it as text.
 */
#include "ui/TranscriptClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void copyTranscriptToClipboard(const QString& transcript)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(transcript);
}
