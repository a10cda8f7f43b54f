#include "app/LargeAllocations.h"

#include <QTest>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// A sanitizer build (scripts/test.sh) allocates through the sanitizer's own allocator instead of
// glibc's, whose thresholds this test is about.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTREL_SANITIZER_ALLOCATOR
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTREL_SANITIZER_ALLOCATOR
#endif
#endif

namespace {
// Keeps the compiler from leaving out an allocation nothing reads.
void* volatile allocated = nullptr;
} // namespace

class LargeAllocationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A large block freed once must not send the next ones of its size back into the heap, where
    // growing them means copying them.
    void largeBlocksKeepPagesOfTheirOwn()
    {
#if defined(VANTREL_SANITIZER_ALLOCATOR)
        QSKIP("glibc's allocator is replaced by the sanitizer's in this build");
#elif defined(__GLIBC__)
        keepLargeAllocationsInOwnPages();
        allocated = std::malloc(24 * 1024 * 1024);
        std::free(allocated); // by default this raises glibc's threshold to 24 MB
        const std::size_t mappedBefore = mallinfo2().hblks;
        allocated = std::malloc(8 * 1024 * 1024);
        QCOMPARE(mallinfo2().hblks, mappedBefore + 1);
        std::free(allocated);
#else
        QSKIP("only glibc needs this");
#endif
    }
};

QTEST_GUILESS_MAIN(LargeAllocationsTest)
#include "tst_LargeAllocations.moc"
