#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace labelprint {

// The print darkness, 0 to 15; none leaves the printer's own setting.
class LabelDarknessStore {
public:
    LabelDarknessStore() = delete;

    static inline const QString key = QStringLiteral("label_print_darkness");
    static constexpr int maximum = 15;

    // None when absent, outside 0 to 15 or unreadable.
    static QCoro::Task<std::optional<int>> load();
    // None removes the key; a number is kept within 0 to 15.
    static QCoro::Task<bool> save(std::optional<int> darkness);
};

} // namespace labelprint
