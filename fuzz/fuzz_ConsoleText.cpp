#include "FuzzCheck.h"
#include "core/ConsoleText.h"

#include <QString>

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isLineBreak(QChar c)
{
    return (c >= u'\n' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

// A trimming keeps one stretch of the text and drops only what it trims, at both ends.
template <typename Dropped> void checkTrimmed(const QString& text, const QString& trimmed, Dropped dropped)
{
    FUZZ_CHECK(trimmed.size() <= text.size());
    if (trimmed.isEmpty()) {
        for (const QChar c : text)
            FUZZ_CHECK(dropped(c));
        return;
    }
    FUZZ_CHECK(!dropped(trimmed.front()) && !dropped(trimmed.back()));
    const qsizetype begin = text.indexOf(trimmed);
    FUZZ_CHECK(begin >= 0);
    for (qsizetype i = 0; i < begin; ++i)
        FUZZ_CHECK(dropped(text[i]));
    for (qsizetype i = begin + trimmed.size(); i < text.size(); ++i)
        FUZZ_CHECK(dropped(text[i]));
}

} // namespace

// A chunk of a tool's output on its way into the console: the trimmings, the grapheme count and the
// two entry rules. An entry is the text itself, or it with a line break, or that with a time stamp in
// front; a raw entry is the text without line breaks at its ends, on a line of its own, or nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString withoutBlanks = ConsoleText::trimmedOfBlanks(text);
    checkTrimmed(text, withoutBlanks, isBlank);
    const QString withoutBreaks = ConsoleText::trimmedOfLineBreaks(text);
    checkTrimmed(text, withoutBreaks, isLineBreak);

    const qsizetype graphemes = ConsoleText::graphemeCountUpTo(text, text.size() + 1);
    FUZZ_CHECK(graphemes <= text.size() && (graphemes > 0) == !text.isEmpty());
    FUZZ_CHECK(ConsoleText::graphemeCountUpTo(text, 3) == std::min<qsizetype>(graphemes, 3));

    const QString time = QStringLiteral("3:07:42 PM");
    const QString entry = ConsoleText::entryFor(text, time);
    const bool isShort = ConsoleText::graphemeCountUpTo(withoutBlanks, 3) < 3;
    if (isShort)
        FUZZ_CHECK(entry == text);
    else
        FUZZ_CHECK(entry == text + u'\n' || entry == u'[' + time + QStringLiteral("] ") + text + u'\n');

    const QString raw = ConsoleText::rawEntryFor(text);
    FUZZ_CHECK(raw.isEmpty() ? withoutBreaks.isEmpty() : raw == withoutBreaks + u'\n');
    return 0;
}
