#include "ChunkedInput.h"
#include "FuzzCheck.h"
#include "exec/Utf8StreamDecoder.h"

#include <QString>

namespace {

QString decodedInChunks(const QByteArray& bytes, const QList<qsizetype>& chunks)
{
    Utf8StreamDecoder decoder;
    QString text;
    qsizetype at = 0;
    for (const qsizetype chunk : chunks) {
        text += decoder.decode(QByteArrayView(bytes).sliced(at, chunk));
        at += chunk;
    }
    return text + decoder.finish();
}

} // namespace

// A tool's output stream, read in chunks the fuzzer chooses. Valid UTF-8 decodes to the same text
// however it was cut: no character split across two reads is lost or doubled, and nothing is left
// over at the end. Any bytes at all decode the same whole or in chunks, to at most one character per
// byte (a broken one becomes U+FFFD) and at most one more for a sequence the stream ended in.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ChunkedInput input(data, size);
    const QByteArray& bytes = input.stream();
    const QString whole = decodedInChunks(bytes, {bytes.size()});
    FUZZ_CHECK(whole.size() <= bytes.size() + 1);
    FUZZ_CHECK(decodedInChunks(bytes, input.chunksOf(bytes.size())) == whole);

    // The same text made valid, as a well-behaved tool prints it, decodes as Qt decodes it in one piece.
    const QByteArray valid = QString::fromUtf8(bytes).toUtf8();
    FUZZ_CHECK(decodedInChunks(valid, input.chunksOf(valid.size())) == QString::fromUtf8(valid));
    return 0;
}
