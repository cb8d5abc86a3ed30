#pragma once

#include <QString>

// Where the main heap's free memory stays resident: glibc returns a free page
// only when no live block touches it. Walks the main arena's chunks (the
// "[heap]" mapping) and writes each block in use (address, size, its first
// word: a vtable pointer for most C++ objects) for bench/memory-pages to sum
// by page. glibc only; elsewhere it writes nothing.
namespace MainHeapPages {
bool save(const QString& path);
}
