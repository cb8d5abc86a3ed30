#include "FontFallbacks.h"

#if BRELVO_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <QtDebug>

// The screens draw their icons as emoji, which the house typeface lacks. For
// such a character Qt walks fontconfig's fallback families in order and keeps
// the matched pattern of every family it tried, for every size and weight
// drawn; the emoji font sorts last of the about 150 families installed, so
// every font that drew an emoji kept about 150 patterns (some 7 MB of heap at
// the selling screen). The families listed are those that answer for the
// screens' symbols today, in the order fontconfig sorts them, then the emoji
// font: each character keeps the font it had, found after a few tries.
void FontFallbacks::tryScreensFontsFirst()
{
#if BRELVO_HAS_FONTCONFIG
    static bool done = false;
    if (done)
        return;
    done = true;
    static const char rule[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>Quicksand</string></test>
    <edit name="family" mode="append" binding="strong">
      <string>Noto Sans</string>
      <string>DejaVu Sans</string>
      <string>DejaVu Sans Mono</string>
      <string>Noto Sans Symbols2</string>
      <string>Noto Sans Math</string>
      <string>Noto Sans Symbols</string>
      <string>Noto Color Emoji</string>
    </edit>
  </match>
</fontconfig>
)";
    if (!FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(rule), FcTrue))
        qWarning() << "[Fonts] the fallback order for the house typeface was not accepted";
#endif
}
