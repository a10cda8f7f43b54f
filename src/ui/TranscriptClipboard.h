#pragma once

class QString;

// Puts a whole transcript on the system clipboard as plain text, replacing what was there.
void copyTranscriptToClipboard(const QString& transcript);
