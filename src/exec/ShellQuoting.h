#pragma once

#include <QString>

// Quotes one word for /bin/bash so that nothing in it (blanks, quotes, $, backticks, ;) is
// interpreted: the word is wrapped in single quotes, and each single quote becomes '\''.
QString shellQuoted(const QString& word);
