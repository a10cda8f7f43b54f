#include "app/LargeAllocations.h"

#include <QTest>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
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
#if defined(__GLIBC__)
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
