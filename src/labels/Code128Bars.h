#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace labelprint {

// The bars of a Code 128 symbol as spans of its width (0 to 1, left to
// right), so any painter can draw them at any size. Encoded by libzint.
class Code128Bars {
public:
    Code128Bars() = delete;

    using Span = QPair<double, double>; // start and end, 0 to 1
    // None when the text cannot be encoded.
    static std::optional<QList<Span>> bars(const QString& text);
};

} // namespace labelprint
