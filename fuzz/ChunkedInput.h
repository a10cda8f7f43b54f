#pragma once

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstdint>

// A stream and where its reads end, both chosen by the fuzzer. The first byte says how many chunk
// sizes follow (each 0..255, empty reads included); the rest is the stream. The sizes repeat in a
// cycle, so one input cuts a text of any length, and a seed is just "\0" and a real text.
class ChunkedInput
{
public:
    ChunkedInput(const uint8_t* data, size_t size)
    {
        const size_t count = size > 0 ? std::min<size_t>(data[0], size - 1) : 0;
        for (size_t i = 1; i <= count; ++i)
            m_sizes.append(data[i]);
        const size_t textStart = size > 0 ? count + 1 : 0;
        m_stream = QByteArray(reinterpret_cast<const char*>(data) + textStart, qsizetype(size - textStart));
    }

    const QByteArray& stream() const { return m_stream; }

    // The chunk sizes of a text of `length` units, in order; they add up to `length`.
    QList<qsizetype> chunksOf(qsizetype length) const
    {
        qsizetype cycle = 0;
        for (const qsizetype size : m_sizes)
            cycle += size;
        if (cycle == 0)
            return {length};
        QList<qsizetype> chunks;
        for (qsizetype at = 0, i = 0; at < length; ++i) {
            const qsizetype chunk = std::min(m_sizes[i % m_sizes.size()], length - at);
            chunks.append(chunk);
            at += chunk;
        }
        return chunks;
    }

private:
    QList<qsizetype> m_sizes;
    QByteArray m_stream;
};
