#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace labelprint {

// The label stock on the roll: how the printer finds the start of a label.
class LabelMedia {
public:
    enum Value { gap, blackMark, continuous };

    constexpr LabelMedia(Value value = gap)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static QList<LabelMedia> values();
    // The id exactly as stored (case matters); none or no match is gap stock.
    static LabelMedia fromId(const std::optional<QString>& id);

    QString id() const;
    QString displayName() const;
    QString description() const;
    // "LabelMedia.blackMark".
    QString toString() const;

private:
    Value m_value;
};

} // namespace labelprint
