#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace labelprint {

// A label size the operator picks for the print manager's own label
// layouts; its id also sets how much of the ingredients a label holds.
// Not the print manager's LabelSize enumeration, which it feeds.
struct LabelSize {
    QString id;
    QString name;
    int widthMm = 0;
    int heightMm = 0;

    // 2x1, 3x2, 4x6 and the custom size, in that order.
    static QList<LabelSize> getAllSizes();
    static std::optional<LabelSize> getById(const QString& id);

    bool operator==(const LabelSize& other) const { return id == other.id; }
};

inline size_t qHash(const LabelSize& size, size_t seed = 0)
{
    return ::qHash(size.id, seed);
}

} // namespace labelprint
