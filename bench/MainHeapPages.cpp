#include "MainHeapPages.h"

#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
struct Block {
    std::uintptr_t address; // of the block, as malloc handed it out
    std::size_t size;       // the chunk's usable size
    std::uintptr_t firstWord;
};

bool heapRange(std::uintptr_t& from, std::uintptr_t& to)
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    char line[512];
    bool found = false;
    while (std::fgets(line, sizeof line, maps)) {
        if (std::strstr(line, "[heap]")) {
            unsigned long a = 0, b = 0;
            found = std::sscanf(line, "%lx-%lx", &a, &b) == 2;
            from = a;
            to = b;
            break;
        }
    }
    std::fclose(maps);
    return found;
}
} // namespace

bool MainHeapPages::save(const QString& path)
{
#if defined(__GLIBC__)
    std::uintptr_t from = 0, to = 0;
    if (!heapRange(from, to))
        return false;
    // The walk allocates nothing from the heap it reads: the list is one
    // block far above the mmap threshold.
    std::vector<Block> blocks;
    blocks.reserve(2'000'000);
    // A chunk: [prev_size][size | flags][user memory...]; the next chunk's
    // lowest flag says whether this one is in use. The last is the top chunk.
    constexpr std::uintptr_t headerSize = 2 * sizeof(std::size_t);
    std::uintptr_t chunk = from;
    while (chunk + headerSize <= to && blocks.size() < blocks.capacity()) {
        const std::size_t size = *reinterpret_cast<const std::size_t*>(chunk + sizeof(std::size_t)) & ~std::size_t(7);
        if (size < headerSize || size % 16 != 0 || chunk + size + headerSize > to)
            break; // the top chunk, or a chunk changing under the walk
        const std::uintptr_t next = chunk + size;
        const bool inUse = *reinterpret_cast<const std::size_t*>(next + sizeof(std::size_t)) & 1;
        if (inUse)
            blocks.push_back({ chunk + headerSize, size - sizeof(std::size_t),
                *reinterpret_cast<const std::uintptr_t*>(chunk + headerSize) });
        chunk = next;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QStringLiteral("heap %1 %2 walked-to %3\n")
                  .arg(from, 0, 16)
                  .arg(to, 0, 16)
                  .arg(chunk, 0, 16)
                  .toLatin1());
    for (const Block& b : blocks)
        out.write(QByteArray::number(qulonglong(b.address), 16) + ' ' + QByteArray::number(qulonglong(b.size)) + ' '
            + QByteArray::number(qulonglong(b.firstWord), 16) + '\n');
    return true;
#else
    Q_UNUSED(path);
    return false;
#endif
}
