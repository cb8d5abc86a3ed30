#pragma once

// The cap on decoded images set once at start-up.
namespace LowEndTuning {
constexpr int imageCacheBytes = 67108864; // 64 MiB
constexpr int imageCacheCount = 300;
// Qt keeps no image count cap: the byte cap applies to the pixmap cache.
void limitImageCache();
}
