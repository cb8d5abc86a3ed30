#pragma once

// Where fontconfig looks for the characters the house typeface lacks.
namespace FontFallbacks {
// Puts the fonts the screens' symbols and emoji come from right after the
// house typeface, before Qt's font database is first asked. Once per process;
// without fontconfig (Windows, macOS) it does nothing.
void tryScreensFontsFirst();
}
