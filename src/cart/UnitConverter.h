#pragma once

#include <QString>

#include <optional>

// Items sold by weight or volume: stored per kilogram or litre, typed and
// shown in grams or millilitres.
class UnitConverter {
public:
    UnitConverter() = delete;
    using Text = std::optional<QString>;

    static bool isKilogramUnit(const Text& unitTypeName, const Text& unit);
    // Also decides the display unit, so a value that is not converted is
    // never shown as millilitres.
    static bool isLiterUnit(const Text& unitTypeName, const Text& unit);
    static double convertDisplayToStorage(const Text& unitTypeName, const Text& unit, double quantity);
    static double convertStorageToDisplay(const Text& unitTypeName, const Text& unit, double quantity);
    static QString getStorageUnit(const Text& unitTypeName, const Text& unit);
    static QString getDisplayUnit(const Text& unitTypeName, const Text& unit, bool shortForm = false);
    static QString fullUnitName(const QString& unit);
};

namespace ItemImageUrl {
// The thumbnail of a cover image: the last "-cover." becomes "-thumb." in
// addresses under "/conversions/".
QString thumbnailOf(const QString& url);
}
