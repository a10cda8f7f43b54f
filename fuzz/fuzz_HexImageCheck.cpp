#include "FuzzCheck.h"
#include "firmware/HexImageCheck.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace {

// The file's lines as the checker sees them: split at "\n", one "\r" before it dropped.
QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

bool isBlank(const QByteArray& line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

// The number after `word ` in `text` (e.g. "line 17"), or -1 when there is none.
qint64 numberAfter(const QString& text, const QString& word)
{
    const QRegularExpressionMatch match = QRegularExpression(word + QStringLiteral(" (\\d+)")).match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// The address written as "0x..." in `text`, or -1 when there is none.
qint64 addressIn(const QString& text)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("0x([0-9A-F]+)")).match(text);
    return match.hasMatch() ? qint64(match.captured(1).toULongLong(nullptr, 16)) : -1;
}

// Every "\n" without a "\r" before it becomes "\r\n".
QByteArray withCrlf(const QByteArray& bytes)
{
    QByteArray result;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            result.append('\r');
        result.append(bytes[i]);
    }
    return result;
}

} // namespace

// Any bytes chosen as an image. Every input gets a verdict with its size and digest, the same one for
// the same bytes; a line or character a refusal names lies within the file, an address it names lies
// at or past the bootloader but within what a record can reach, and a "!!!" warning points below the
// bootloader. An accepted image ends with its end-of-file record, and the line ends ("\n" or "\r\n")
// change nothing but the size and digest.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const HexImageReport report = HexImageCheck::check(bytes);

    FUZZ_CHECK(report.sizeBytes == qint64(size));
    FUZZ_CHECK(report.sha256.size() == 64);
    for (const QChar c : report.sha256)
        FUZZ_CHECK((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
    FUZZ_CHECK(HexImageCheck::check(QByteArray(bytes.constData(), bytes.size())) == report);
    FUZZ_CHECK(report.isAccepted() || !report.refusal.trimmed().isEmpty());

    const QList<QByteArray> lines = linesOf(bytes);
    const qint64 line = numberAfter(report.refusal, QStringLiteral("line"));
    FUZZ_CHECK(line == -1 || (line >= 1 && line <= lines.size()));
    const qint64 character = numberAfter(report.refusal, QStringLiteral("character"));
    FUZZ_CHECK(character == -1 || (line >= 1 && character >= 2 && character <= lines[line - 1].size()));

    // The farthest a data byte can lie: the highest base (an extended linear address of 0xFFFF), the
    // highest offset, and the last of 255 bytes.
    constexpr qint64 farthest = 0xFFFF0000LL + 0xFFFF + 254;
    const qint64 refusedAt = addressIn(report.refusal);
    FUZZ_CHECK(refusedAt == -1 || (refusedAt >= HexImageCheck::bootloaderStart && refusedAt <= farthest));
    const qint64 bangsAt = addressIn(report.warning);
    FUZZ_CHECK(report.warning.isEmpty() || (bangsAt >= 0 && bangsAt + 2 < HexImageCheck::bootloaderStart));
    FUZZ_CHECK(report.warning.isEmpty() || bytes.count("21") >= 3);

    if (report.isAccepted()) {
        QByteArray last;
        for (const QByteArray& text : lines) {
            if (isBlank(text))
                continue;
            FUZZ_CHECK(text.startsWith(':'));
            last = text;
        }
        FUZZ_CHECK(last.size() == 11 && last.startsWith(":00") && last.sliced(7, 2) == "01");
    }

    const HexImageReport crlf = HexImageCheck::check(withCrlf(bytes));
    FUZZ_CHECK(crlf.refusal == report.refusal && crlf.warning == report.warning);
    return 0;
}
