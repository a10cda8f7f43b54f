/*
 * Decodes whole characters from each read and holds back an unfinished one, at most three bytes,
 * to put in front of the next read.
 */
#include "exec/Utf8StreamDecoder.h"

#include <algorithm>

namespace {

bool isContinuation(uchar byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// How many bytes at the end of `bytes` begin a character that is valid so far but not complete yet.
qsizetype unfinishedCharacterLength(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    // Walks back over continuation bytes to the last lead byte. For a read ending in E2 82, length
    // 1 is skipped and length 2 finds E2, which needs 3 bytes, so 2 are held back.
    for (qsizetype length = 1; length <= std::min<qsizetype>(3, size); ++length) {
        const uchar lead = uchar(bytes[size - length]);
        if (isContinuation(lead))
            continue;
        // ASCII and bytes that can never lead a character give 0, so nothing is held back for
        // them.
        const qsizetype needed = lead >= 0xC2 && lead <= 0xDF   ? 2
                                 : lead >= 0xE0 && lead <= 0xEF ? 3
                                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                : 0;
        if (needed <= length)
            return 0;
        if (length == 1)
            return length;
        // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
        const uchar second = uchar(bytes[size - length + 1]);
        const uchar low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const uchar high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        return second >= low && second <= high ? length : 0;
    }
    return 0;
}

} // namespace

QString Utf8StreamDecoder::decode(QByteArrayView bytes)
{
    QByteArray joined;
    if (!m_unfinished.isEmpty()) {
        joined = m_unfinished;
        joined.append(bytes);
        // The view now points into `joined`, which must therefore live until the decoding below.
        bytes = joined;
    }
    const qsizetype complete = bytes.size() - unfinishedCharacterLength(bytes);
    m_unfinished = bytes.sliced(complete).toByteArray();
    if (complete == 0)
        return {};
    // The first decoder drops a byte order mark, the second keeps it. m_started is set only once
    // something is complete, so a mark split across reads is still dropped.
    QStringDecoder& decoder = m_started ? m_rest : m_streamStart;
    m_started = true;
    return decoder.decode(bytes.first(complete));
}

QString Utf8StreamDecoder::finish()
{
    if (m_unfinished.isEmpty())
        return {};
    m_unfinished.clear();
    return QString(QChar::ReplacementCharacter);
}
