#pragma once

#include "RollFormat.h"

#include <QCoro/QCoroTask>

namespace labelprint {

// Keeps the roll format in the preferences store, one key per field.
class RollFormatStore {
public:
    RollFormatStore() = delete;

    static inline const QString widthKey = QStringLiteral("label_roll_width_mm");
    static inline const QString heightKey = QStringLiteral("label_roll_height_mm");
    static inline const QString columnsKey = QStringLiteral("label_roll_columns");
    static inline const QString gapKey = QStringLiteral("label_roll_gap_mm");
    static inline const QString rowGapKey = QStringLiteral("label_roll_row_gap_mm");
    static inline const QString shiftKey = QStringLiteral("label_roll_shift_x_mm");

    // The stored format, absent keys taken from the default; a format that
    // is not valid, or a key that cannot be read, gives the whole default.
    static QCoro::Task<RollFormat> load();
    // Writes the six keys in turn; false, with a console line, at the first
    // write that fails (the keys before it stay written). Does not check
    // validity: callers save only valid formats.
    static QCoro::Task<bool> save(RollFormat format);
};

} // namespace labelprint
