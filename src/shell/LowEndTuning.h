#pragma once

// The cap on decoded images set once at start-up.
namespace LowEndTuning {
constexpr int imageCacheBytes = 67108864; // 64 MiB
constexpr int imageCacheCount = 300;
// Caps the pictures the screens show (PictureCache, what the "picture"
// image provider serves) and Qt's own pixmap cache.
void limitImageCache();
}
