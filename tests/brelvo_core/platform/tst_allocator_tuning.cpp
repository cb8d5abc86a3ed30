#include "AllocatorTuning.h"

#include <QtTest>

#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Freed small blocks must not wait in glibc's fast bins for the next large
// allocation to merge them all at once.
class TestAllocatorTuning : public QObject {
    Q_OBJECT
private slots:
    void freedSmallBlocksSkipTheFastBins()
    {
#if !defined(__GLIBC__)
        QSKIP("glibc only");
#else
        AllocatorTuning::keepFramesSteady();
        // More blocks of one size than the thread's cache keeps.
        std::vector<void*> blocks(200);
        for (void*& block : blocks)
            block = std::malloc(48);
        for (void* block : blocks)
            std::free(block);
        QCOMPARE(mallinfo2().smblks, size_t(0));
#endif
    }
};

QTEST_GUILESS_MAIN(TestAllocatorTuning)
#include "tst_allocator_tuning.moc"
