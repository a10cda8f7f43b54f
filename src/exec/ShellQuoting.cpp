/*
 * Wraps a word in single quotes for bash: it's becomes 'it'\''s'.
 */
#include "exec/ShellQuoting.h"

QString shellQuoted(const QString& word)
{
    QString quoted = word;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}
