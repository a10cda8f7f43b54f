#include "firmware/LocalFileName.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace LocalFileName {

namespace {

constexpr char16_t carriedByteBase = 0xDC00;

bool isContinuation(uchar byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0 when none starts there.
qsizetype validSequenceLength(QByteArrayView bytes)
{
    const uchar lead = uchar(bytes[0]);
    if (lead < 0x80)
        return 1;
    const qsizetype needed = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
    if (needed == 0 || bytes.size() < needed)
        return 0;
    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    const uchar second = uchar(bytes[1]);
    const uchar low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const uchar high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high)
        return 0;
    for (qsizetype index = 2; index < needed; ++index) {
        if (!isContinuation(uchar(bytes[index])))
            return 0;
    }
    return needed;
}

bool isCarriedByte(QChar c)
{
    return c.unicode() >= carriedByteBase + 0x80 && c.unicode() <= carriedByteBase + 0xFF;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype start = 0;
    qsizetype index = 0;
    while (index < bytes.size()) {
        const qsizetype length = validSequenceLength(bytes.sliced(index));
        if (length > 0) {
            index += length;
            continue;
        }
        name += QString::fromUtf8(bytes.sliced(start, index - start));
        name += QChar(char16_t(carriedByteBase + uchar(bytes[index])));
        start = ++index;
    }
    name += QString::fromUtf8(bytes.sliced(start));
    return name;
}

QByteArray encode(QStringView name)
{
    QByteArray bytes;
    qsizetype start = 0;
    for (qsizetype index = 0; index < name.size(); ++index) {
        // A high surrogate just before makes it half of a pair, not a carried byte.
        if (!isCarriedByte(name[index]) || (index > 0 && name[index - 1].isHighSurrogate()))
            continue;
        bytes += name.sliced(start, index - start).toUtf8();
        bytes += char(name[index].unicode() - carriedByteBase);
        start = index + 1;
    }
    bytes += name.sliced(start).toUtf8();
    return bytes;
}

QString shown(QStringView name)
{
    QString text = name.toString();
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (isCarriedByte(text[index]) && !(index > 0 && text[index - 1].isHighSurrogate()))
            text[index] = QChar::ReplacementCharacter;
    }
    return text;
}

Status status(const QString& path)
{
    struct stat found = {};
    if (::stat(encode(path).constData(), &found) != 0)
        return {};
#ifdef Q_OS_MACOS
    const timespec modified = found.st_mtimespec;
#else
    const timespec modified = found.st_mtim;
#endif
    return {true, S_ISREG(found.st_mode), S_ISDIR(found.st_mode), qint64(found.st_size),
            QDateTime::fromMSecsSinceEpoch(qint64(modified.tv_sec) * 1000 + modified.tv_nsec / 1000000)};
}

int openForReading(const QString& path)
{
    // Non-blocking, so that a pipe put there cannot hold the reader: a regular file reads the same.
    return ::open(encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

} // namespace LocalFileName
