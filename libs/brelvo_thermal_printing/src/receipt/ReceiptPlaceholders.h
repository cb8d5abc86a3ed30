#pragma once

// Placeholders filled from values found once per parse, and template texts
// cut at their placeholders once per template.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <optional>
#include <vector>

namespace ReceiptPlaceholders {

constexpr int count = 65;

// The place of a placeholder's name ("tenant_name") in the fill order; -1
// for none.
int placeOf(QStringView name);

// The data's values of the placeholders, found in one walk over its keys
// instead of a map search for each. The data must outlive it unchanged.
class Values {
public:
    explicit Values(const QVariantMap& data);

    const QVariantMap& data() const { return m_data; }
    // The value under the key of the placeholder at place, or an invalid one.
    const QVariant& at(int place) const;
    // The text the placeholder at place fills in.
    QString filled(int place) const;
    // ReceiptTemplateParser::_isWalkInCustomer of the data, worked out once.
    bool walkInCustomer() const;

private:
    const QVariantMap& m_data;
    std::array<const QVariant*, count> m_values {};
    mutable std::optional<bool> m_walkIn;
};

// A text cut where its placeholders are: literal pieces, each followed by a
// placeholder but the last. Nothing for a text with a brace that opens no
// known placeholder: such a text is filled the long way.
struct Cut {
    std::vector<QString> pieces;
    std::vector<int> places;
};
std::optional<Cut> cut(const QString& text);

// text with its placeholders filled in, as
// ReceiptTemplateParser::_replacePlaceholders fills them.
QString fill(const QString& text, const Values& values);
// The same for a text cut beforehand.
QString fill(const QString& text, const std::optional<Cut>& cut, const Values& values);

} // namespace ReceiptPlaceholders
