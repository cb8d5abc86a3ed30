#pragma once

#include <QString>

#include <optional>

namespace labelprint {

// How labels sit on the roll, in millimetres: one label's size, labels
// side by side, the gaps across and along the roll and a sideways shift
// for a printer that prints off centre (negative moves left).
struct RollFormat {
    double labelWidthMm = 76;
    double labelHeightMm = 51;
    int columns = 1;
    double gapMm = 3;
    double rowGapMm = 3; // also the black mark's length
    double shiftXMm = 0;

    // 76 x 51 mm, one across, 3 mm gaps, no shift.
    static RollFormat defaultFormat() { return {}; }

    // Width 10-300, height 10-400, 1-6 across, gap 0 or more, row gap
    // 0-30, shift -20-20, bounds included; a value that is no number fails.
    bool isValid() const;

    // The labels across with the gaps between them.
    double rollWidthMm() const;
    // "76 × 51 mm · 1 across", "50.5 × 30 mm · 3 across".
    QString summary() const;

    struct Changes {
        std::optional<double> labelWidthMm;
        std::optional<double> labelHeightMm;
        std::optional<int> columns;
        std::optional<double> gapMm;
        std::optional<double> rowGapMm;
        std::optional<double> shiftXMm;
    };
    RollFormat copyWith(const Changes& changes) const;

    bool operator==(const RollFormat&) const = default;
};

} // namespace labelprint
