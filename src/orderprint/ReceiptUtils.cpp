/*
 * Turns loosely typed order values into the texts and maps a receipt prints, from order type,
 * address and order number to add-on lines, coordinates and tax amounts. Values that do not fit
 * are mostly returned as they came or replaced by a fallback, so callers get printable text
 * instead of an error. The add-on lines share one set of helpers for names and prices, and weights
 * and coordinates share the trimming of decimals. Apart from constant patterns and lists nothing
 * is kept between calls.
 */
#include "ReceiptUtils.h"

#include "DotEnv.h"
#include "OrderStates.h"
#include "StoreInfoManager.h"
#include "VariantRead.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <cmath>

namespace ReceiptUtils {

double number(const QVariant& value)
{
    if (VariantRead::isNumber(value))
        return value.toDouble();
    bool ok = false;
    const double parsed = value.toString().trimmed().toDouble(&ok);
    // Text such as " 12.50 " gives 12.5. Empty or unreadable text gives 0, so a caller cannot tell
    // it from a real zero.
    return ok ? parsed : 0;
}

bool isWalkInCustomer(const QVariant& name, const QVariant& email)
{
    const auto text = [](const QVariant& value) {
        return VariantRead::present(value) ? value.toString().trimmed().toLower() : QString();
    };
    const QString n = text(name);
    // A missing or blank name settles it before the mail is looked at; a named customer without a
    // mail is not a walk-in.
    if (n.isEmpty() || n == QLatin1String("walking customer") || n == QLatin1String("walk-in customer")
        || n == QLatin1String("guest"))
        return true;
    const QString mail = text(email);
    if (mail.isEmpty())
        return false;
    // The installation's own walk-in mail names, else the shipped ones.
    const auto installed = [](const char* key, const char* fallback) {
        const QString value = DotEnv::isLoaded() ? DotEnv::get(QString::fromLatin1(key)) : QString();
        return (value.isEmpty() ? QString::fromLatin1(fallback) : value).toLower();
    };
    // The mail was lowercased above, so the configured values are too. The domain may match
    // anywhere in the mail, the default address only as a whole.
    return mail.contains(installed("WALKIN_EMAIL_DOMAIN", "@walkin.brelvo.local"))
        || mail.contains(QLatin1String("walking"))
        || mail == installed("DEFAULT_WALKIN_EMAIL", "walkin@brelvo.local");
}

QString decimalText(double value)
{
    // The bound keeps the cast to qint64 in range and whole doubles exact; infinity and NaN never
    // reach the cast. 12 gives "12.0", while 12.5 takes the line below and gives "12.5".
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value)) + QStringLiteral(".0");
    return QString::number(value, 'g', 15);
}

QString formatOrderType(const QVariant& value)
{
    if (!VariantRead::present(value))
        return QStringLiteral("Takeaway");
    const QString own = value.toString();
    const QString text = own.toLower().trimmed();
    bool isInt = false;
    const int code = text.toInt(&isInt);
    // A whole number is decided here alone, and an unlisted code becomes "Takeaway". Unknown words
    // instead fall through to the end and return with their own case and spacing.
    if (isInt) {
        switch (code) {
        case wire(OrderTypeCode::Delivery): return QStringLiteral("Delivery");
        case wire(OrderTypeCode::Pos): return QStringLiteral("POS");
        case wire(OrderTypeCode::DineIn): return QStringLiteral("Dine In");
        default: return QStringLiteral("Takeaway");
        }
    }
    // The order of these tests matters: "table delivery" contains both words and comes out as
    // "Delivery".
    if (text.contains(QLatin1String("deliver")))
        return QStringLiteral("Delivery");
    if (text.contains(QLatin1String("dine")) || text.contains(QLatin1String("table")))
        return QStringLiteral("Dine In");
    if (text == QLatin1String("pos"))
        return QStringLiteral("POS");
    if (text.contains(QLatin1String("take")) || text.contains(QLatin1String("pickup")))
        return QStringLiteral("Takeaway");
    return own;
}

QString formatDeliveryAddress(const QVariant& value, const QString& fallback)
{
    if (!VariantRead::present(value))
        return fallback;
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        QStringList parts;
        // The key order is the printed order, and blank parts leave no stray comma: apartment
        // "4B", no address and city "Leeds" give "4B, Leeds".
        for (const char* key : { "apartment", "address", "city", "post_code" }) {
            const QVariant part = map.value(QLatin1String(key));
            const QString text = VariantRead::present(part) ? part.toString().trimmed() : QString();
            if (!text.isEmpty())
                parts << text;
        }
        return parts.isEmpty() ? fallback : parts.join(QStringLiteral(", "));
    }
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? fallback : text;
}

} // namespace ReceiptUtils

// Shortens numbers starting with "POS-" and returns others unchanged. With terminal 2,
// "POS-A-12-7" splits into four parts and becomes "2" + "12" + "007", so "212007"; the second part
// is dropped. An unknown terminal counts as 1.
QString displayOrderNumber(const QString& number, std::optional<int> terminalIndex)
{
    if (number.isEmpty() || !number.startsWith(QLatin1String("POS-")))
        return number;
    const QString terminal = QString::number(terminalIndex.value_or(1));
    const QStringList parts = number.split(QLatin1Char('-'));
    if (parts.size() == 4) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        const QString sequence = parts.at(3);
        // Three digits is a minimum width, so 1234 stays whole. A sequence with other characters
        // is only uppercased.
        const QString shown = digits.match(sequence).hasMatch()
            ? QStringLiteral("%1").arg(sequence.toLongLong(), 3, 10, QLatin1Char('0'))
            : sequence.toUpper();
        return terminal + parts.at(2) + shown;
    }
    // For other part counts only "POS-" and the next segment go, and later dashes stay:
    // "POS-A-12-7-B" on terminal 2 gives "212-7-B".
    static const QRegularExpression prefix(QStringLiteral("^POS-[^-]+-"));
    QString rest = number;
    rest.remove(prefix);
    return terminal + rest;
}

QString displayOrderNumber(const QString& number)
{
    return displayOrderNumber(number, StoreInfoManager::terminalIndex());
}

QString displayToken(const QString& token)
{
    // "D12-045" gives "045"; the digits stay text, so leading zeros survive. Any other token is
    // returned unchanged.
    static const QRegularExpression pattern(QStringLiteral("^D\\d+-(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(token);
    return match.hasMatch() ? match.captured(1) : token;
}

namespace {
// Fixed decimals without trailing zeros or a trailing ".".
QString trimmedDecimals(double value, int places)
{
    QString text = QString::number(value, 'f', places);
    // Needs at least one decimal place, since with none the zeros of a whole number such as "10"
    // would be cut. With three places, 1.5 goes from "1.500" to "1.5", and 2 from "2.000" to "2.",
    // then "2".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}
} // namespace

namespace ReceiptItemLabels {

QString weight(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*([A-Za-z]+)\\s*$"));
    static const QStringList grams { "g", "gm", "gms", "gr", "grm", "grms", "gram", "grams" };
    const QRegularExpressionMatch match = pattern.match(text);
    // Only gram spellings of 1000 or more are converted: "1500 gm" gives "1.5 kg", while "500 g"
    // and "2 kg" keep their own text.
    if (!match.hasMatch() || !grams.contains(match.captured(2).toLower()))
        return text;
    const double value = match.captured(1).toDouble();
    if (value < 1000)
        return text;
    return trimmedDecimals(value / 1000, 3) + QStringLiteral(" kg");
}
} // namespace ReceiptItemLabels

namespace {
// " - " and the non-empty variation names, or nothing.
QString variationSuffix(const QVariant& names)
{
    if (names.typeId() != QMetaType::QVariantList)
        return {};
    QStringList parts;
    for (const QVariant& v : names.toList()) {
        // An entry may be a map with a "name" or the plain name itself, so "Large" and a map named
        // "Spicy" give " - Large, Spicy".
        const QVariant name = v.typeId() == QMetaType::QVariantMap ? v.toMap().value(QStringLiteral("name")) : v;
        const QString text = VariantRead::present(name) ? name.toString() : QString();
        if (!text.isEmpty())
            parts << text;
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" - ") + parts.join(QStringLiteral(", "));
}

QVariantMap addonFields(const QVariantMap& m, const QString& name)
{
    QVariantMap line { { QStringLiteral("name"), name } };
    // The first key present wins and is stored as "price" whatever its source; with none present
    // the line carries no price.
    for (const char* key : { "price", "total", "addon_item_price" }) {
        const QVariant price = m.value(QString::fromLatin1(key));
        if (VariantRead::present(price)) {
            line.insert(QStringLiteral("price"), price);
            break;
        }
    }
    if (VariantRead::present(m.value(QStringLiteral("quantity"))))
        line.insert(QStringLiteral("quantity"), m.value(QStringLiteral("quantity")));
    return line;
}
} // namespace

QVariantMap ReceiptItemLabels::extraLine(const QVariant& extra)
{
    if (extra.typeId() != QMetaType::QVariantMap)
        return { { QStringLiteral("name"), extra.toString() } };
    const QVariantMap m = extra.toMap();
    const QString addon = m.value(QStringLiteral("addon_item_name")).toString();
    // An entry with its own name keeps its whole map. Only one named through "addon_item_name" is
    // rebuilt, and then holds just name, price and quantity.
    if (!m.value(QStringLiteral("name")).toString().isEmpty() || addon.isEmpty())
        return m;
    return addonFields(m, addon + variationSuffix(m.value(QStringLiteral("variation_names"))));
}

QVariantMap ReceiptItemLabels::addonLine(const QVariant& extra)
{
    if (extra.typeId() != QMetaType::QVariantMap)
        return { { QStringLiteral("name"), extra.toString() } };
    const QVariantMap m = extra.toMap();
    // Unlike extraLine(), a map is rebuilt even when it has its own name, so variations are added
    // to that name too and other keys are dropped.
    QVariant name = m.value(QStringLiteral("name"));
    if (!VariantRead::present(name))
        name = m.value(QStringLiteral("addon_item_name"));
    QString text = VariantRead::present(name) ? name.toString() : QString();
    if (!text.isEmpty())
        text += variationSuffix(m.value(QStringLiteral("variation_names")));
    return addonFields(m, text);
}

std::optional<QString> gpsText(const QVariant& latitude, const QVariant& longitude)
{
    bool okLat = false;
    bool okLng = false;
    const double lat = latitude.toString().trimmed().toDouble(&okLat);
    const double lng = longitude.toString().trimmed().toDouble(&okLng);
    // Zero for both counts as no position, but a single zero is valid. "51.50" and "-0.12" give
    // "51.5 ; -0.12".
    if (!okLat || !okLng || (lat == 0 && lng == 0) || std::abs(lat) > 90 || std::abs(lng) > 180)
        return std::nullopt;
    return trimmedDecimals(lat, 6) + QStringLiteral(" ; ") + trimmedDecimals(lng, 6);
}



namespace ReceiptTaxFormat {

QString amount(double value)
{
    // Rounds the magnitude, so halves move away from zero. The small addition lifts values stored
    // just under a half: 1.005 times 100 is slightly below 100.5, yet gives "1.01".
    const double rounded = std::floor(std::fabs(value) * 100 + 0.000001 + 0.5) / 100;
    const QString text = QString::number(rounded, 'f', 2);
    // An amount that rounds to nothing loses its sign, so -0.001 prints "0.00".
    return value < 0 && rounded != 0 ? QLatin1Char('-') + text : text;
}

QVariantList breakdown(const QVariantList& rows)
{
    QVariantList out;
    for (const QVariant& row : rows) {
        QVariantMap copy = row.toMap();
        const QString formatted = amount(copy.value(QStringLiteral("tax_amount")).toDouble());
        // The number is read back from the formatted text, so both fields agree. A row without
        // "tax_amount" gets 0 and "0.00"; its other keys stay.
        copy.insert(QStringLiteral("tax_amount"), formatted.toDouble());
        copy.insert(QStringLiteral("tax_amount_formatted"), formatted);
        out.append(copy);
    }
    return out;
}

} // namespace ReceiptTaxFormat
