#include "ChunkedInput.h"
#include "FuzzCheck.h"
#include "boards/UploadProgressParser.h"

#include <QString>

namespace {

using Phase = UploadProgress::Phase;
using State = UploadProgress::State;

} // namespace

// avrdude's standard error as an upload streams it, read in chunks the fuzzer chooses. Fed one
// character at a time, the parser reports each change it makes, keeps the percentage within 0 to 100,
// never moves back to an earlier phase, and stays at Done once there. Fed in the fuzzer's chunks, it
// stands after each chunk exactly where the character-by-character parser stands after the same text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ChunkedInput input(data, size);
    // Latin-1 keeps one character per byte, so the fuzzer reaches every mark and line end.
    const QString text = QString::fromLatin1(input.stream());

    UploadProgressParser reference;
    QList<UploadProgress> afterPrefix{reference.progress()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const UploadProgress before = reference.progress();
        const bool changed = reference.feed(QStringView(text).sliced(i, 1));
        const UploadProgress& now = reference.progress();
        FUZZ_CHECK(changed == (now != before));
        FUZZ_CHECK(now.percent >= 0 && now.percent <= 100);
        FUZZ_CHECK(now.phase >= before.phase);
        FUZZ_CHECK(now.phase != Phase::Done || (now.percent == 100 && now.state == State::Completed));
        afterPrefix.append(now);
    }

    UploadProgressParser chunked;
    qsizetype at = 0;
    for (const qsizetype chunk : input.chunksOf(text.size())) {
        const UploadProgress before = chunked.progress();
        const bool changed = chunked.feed(QStringView(text).sliced(at, chunk));
        at += chunk;
        FUZZ_CHECK(changed == (chunked.progress() != before));
        FUZZ_CHECK(chunked.progress() == afterPrefix[at]);
    }
    FUZZ_CHECK(chunked.progress() == afterPrefix.last());
    FUZZ_CHECK(!chunked.text().isEmpty());
    return 0;
}
