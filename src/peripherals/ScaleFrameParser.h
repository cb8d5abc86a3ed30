#pragma once

#include <QString>

// One weight out of the text a scale sent: the newest frame (line) that
// carries a number wins. A number counts only whole, never a piece of a
// longer run of digits, a decimal one of any width before any integer, and
// only from 0 up to below 1000; a number signed "-" (blanks may stand
// between) gives no weight at all.
struct ScaleFrameReading {
    enum class Kind { Nothing, Weight, Negative };
    Kind kind = Kind::Nothing;
    double value = 0;
    QString frame; // the frame the answer came from
};

struct ScaleFrameParser {
    static ScaleFrameReading read(const QString& text);
    static ScaleFrameReading readFrame(const QString& frame);
};
