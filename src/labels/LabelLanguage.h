#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace labelprint {

// The language a label printer speaks. The command languages (TSPL, CPCL,
// EPL, ZPL) get jobs of their own; ESC/POS and auto-detect printers go
// through the print manager's label layouts.
class LabelLanguage {
public:
    enum Value { escPos, zpl, epl, cpcl, tspl, autoDetect };

    constexpr LabelLanguage(Value value = escPos)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    // Every value, in declaration order.
    static QList<LabelLanguage> values();
    // Lower-cased, underscores dropped, then matched against the ids;
    // none or no match is ESC/POS.
    static LabelLanguage fromId(const std::optional<QString>& id);

    // The text kept in the preferences store.
    QString id() const;
    QString displayName() const;
    QString description() const;
    // "LabelLanguage.tspl".
    QString toString() const;

private:
    Value m_value;
};

} // namespace labelprint
