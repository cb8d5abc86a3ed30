/*
 * Maps each label language to its texts through one table. The enum value is the row index, so
 * both must keep the same order. A new language needs an enum value, a row at the same position
 * and an entry in values(), or fromId cannot find it.
 */
#include "LabelLanguage.h"

namespace {

// An id must be lower case without underscores, because fromId compares it with text reduced to
// that form.
struct LanguageText {
    const char* name;
    const char* id;
    const char* displayName;
    const char* description;
};

// Indexed by LabelLanguage::Value.
constexpr LanguageText languageTexts[] = {
    { "escPos", "escpos", "ESC/POS",
        "Receipt-style thermal printers (Epson, Star, Citizen and compatibles)" },
    { "zpl", "zpl", "ZPL", "Zebra printers and compatibles (also many TSC, Argox, Godex models)" },
    { "epl", "epl", "EPL", "Older Zebra / Eltron label printers" },
    { "cpcl", "cpcl", "CPCL",
        "Mobile and Bluetooth label printers (Zebra QL/ZQ, Honeywell, Bixolon and others)" },
    { "tspl", "tspl", "TSPL", "TSC, Argox and many desktop label printers" },
    { "autoDetect", "autodetect", "Auto-detect", "Let the app guess (defaults to ESC/POS)" },
};

} // namespace

namespace labelprint {

QList<LabelLanguage> LabelLanguage::values()
{
    return { escPos, zpl, epl, cpcl, tspl, autoDetect };
}

LabelLanguage LabelLanguage::fromId(const std::optional<QString>& id)
{
    if (!id)
        return escPos;
    // "ESC_POS" becomes "escpos" and matches; "ESC/POS" keeps its slash and matches nothing, so it
    // reaches the fallback.
    const QString key = id->toLower().remove(QLatin1Char('_'));
    for (const LabelLanguage language : values()) {
        if (language.id() == key)
            return language;
    }
    return escPos;
}

QString LabelLanguage::id() const
{
    return QLatin1String(languageTexts[m_value].id);
}

QString LabelLanguage::displayName() const
{
    return QLatin1String(languageTexts[m_value].displayName);
}

QString LabelLanguage::description() const
{
    return QLatin1String(languageTexts[m_value].description);
}

QString LabelLanguage::toString() const
{
    return QStringLiteral("LabelLanguage.") + QLatin1String(languageTexts[m_value].name);
}

} // namespace labelprint
