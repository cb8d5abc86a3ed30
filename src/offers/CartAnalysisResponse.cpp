/*
 * Reads the cart analysis JSON into a CartAnalysisResponse, or into nothing when a value has an
 * unexpected kind. Small readers each take an object and a key and throw AnalysisWrongKind on a
 * mismatch; a reader whose result is dropped therefore serves purely as a check. readAnalysisData
 * keeps the values the terminal uses and sends the other parts through the check functions. The
 * exception passes up through all of them to CartAnalysisResponse::fromJson, which turns it into
 * the error text.
 */
#include "CartAnalysisResponse.h"

#include <QJsonArray>

#include <stdexcept>

namespace {
// A value of a kind the analysis does not allow; names the key.
struct AnalysisWrongKind : std::runtime_error {
    explicit AnalysisWrongKind(const QString& key)
        : std::runtime_error(key.toStdString())
    {
    }
};

// A missing key comes back as Undefined and an explicit null as Null. Both count as not sent, so
// neither is a wrong kind.
bool analysisAbsent(const QJsonValue& v)
{
    return v.isNull() || v.isUndefined();
}

void analysisExpect(const QJsonObject& o, const char* key, QJsonValue::Type type)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Qt reports whole and fractional JSON numbers alike as Double, so 5 and 5.5 both pass a
    // number check, while the text "5" throws.
    if (!analysisAbsent(v) && v.type() != type)
        throw AnalysisWrongKind(QString::fromLatin1(key));
}

double analysisNumber(const QJsonObject& o, const char* key, double fallback = 0)
{
    analysisExpect(o, key, QJsonValue::Double);
    // After the check, the fallback can apply only to an absent or null value, never to one of
    // another kind.
    return o.value(QLatin1String(key)).toDouble(fallback);
}

QString analysisText(const QJsonObject& o, const char* key, const QString& fallback = {})
{
    analysisExpect(o, key, QJsonValue::String);
    return o.value(QLatin1String(key)).toString(fallback);
}

QJsonObject analysisObject(const QJsonObject& o, const char* key)
{
    analysisExpect(o, key, QJsonValue::Object);
    return o.value(QLatin1String(key)).toObject();
}

QJsonArray analysisList(const QJsonObject& o, const char* key)
{
    analysisExpect(o, key, QJsonValue::Array);
    return o.value(QLatin1String(key)).toArray();
}

CartOffer analysisOffer(const QJsonValue& value, const char* key)
{
    // Stricter than the other readers: null is refused here as well, so a null entry in an offer
    // list throws. analysisOptionalOffer filters out an absent or null value before it calls this.
    if (!value.isObject())
        throw AnalysisWrongKind(QString::fromLatin1(key));
    QString why;
    const auto offer = CartOffer::fromJson(value.toObject(), &why);
    // The parser's own reason is joined to the key, so the final error names both the list and
    // what was wrong with its entry.
    if (!offer)
        throw AnalysisWrongKind(QString::fromLatin1(key) + QStringLiteral(": ") + why);
    return *offer;
}

QList<CartOffer> analysisOffers(const QJsonObject& o, const char* key)
{
    QList<CartOffer> out;
    // One bad entry throws out of the loop, so a list is never returned with entries left out.
    for (const QJsonValue& entry : analysisList(o, key))
        out << analysisOffer(entry, key);
    return out;
}

std::optional<CartOffer> analysisOptionalOffer(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (analysisAbsent(v))
        return std::nullopt;
    return analysisOffer(v, key);
}

void analysisFlags(const QJsonObject& o, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        analysisExpect(o, key, QJsonValue::Bool);
}

void analysisNumbers(const QJsonObject& o, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        analysisNumber(o, key);
}

void analysisLists(const QJsonObject& o, std::initializer_list<const char*> keys)
{
    // Only the outer array is checked; its entries may be of any kind.
    for (const char* key : keys)
        analysisList(o, key);
}

// The parts the terminal does not keep, read only for their kinds.
void checkUniversalResponse(const QJsonObject& u)
{
    // An absent object is read as an empty one, in which every key is absent in turn, so the
    // checks below pass without a separate test.
    const QJsonObject cart = analysisObject(u, "cart_status");
    analysisFlags(cart, { "is_valid", "can_proceed_to_checkout" });
    analysisNumbers(cart, { "total_items", "subtotal" });
    analysisText(cart, "currency");
    analysisText(cart, "last_updated");
    analysisList(cart, "validation_issues");
    const QJsonObject automatic = analysisObject(u, "automatic_offers");
    // These offers are dropped, yet each is fully parsed, so a malformed one here fails the whole
    // response just as one in the main list does.
    analysisOffers(automatic, "active");
    analysisNumbers(automatic, { "total_savings", "count" });
    analysisOptionalOffer(automatic, "primary_offer");
    const QJsonObject display = analysisObject(u, "display");
    analysisFlags(display, { "show_savings_banner", "show_offer_suggestions", "show_coupon_input" });
    analysisNumber(display, "total_potential_savings");
    analysisText(display, "primary_message");
    analysisText(display, "secondary_message");
    analysisText(display, "savings_summary");
}

void checkPackaging(const QJsonObject& p)
{
    analysisNumbers(p, { "charge", "value" });
    analysisText(p, "type");
    analysisText(p, "label");
    analysisList(p, "applicable_to");
}

// A speed quote is only there with a numeric rate; a rate or a day count of
// another kind spoils the answer.
void checkSpeedQuote(const QJsonObject& options, const char* key)
{
    const QJsonValue v = options.value(QLatin1String(key));
    // A speed that is not an object, such as false or a text, is passed over instead of refused;
    // analysisObject would throw on it.
    if (!v.isObject())
        return;
    const QJsonObject quote = v.toObject();
    // Without a rate the day count is not looked at: {"estimated_days": "2"} passes, while
    // {"rate": 40, "estimated_days": "2"} throws.
    if (quote.value(QLatin1String("rate")).isUndefined())
        return;
    analysisExpect(quote, "rate", QJsonValue::Double);
    analysisExpect(quote, "estimated_days", QJsonValue::Double);
}

void checkShipping(const QJsonObject& s)
{
    analysisText(s, "provider");
    analysisNumbers(s, { "rate", "distance_km", "total_weight_kg" });
    analysisFlags(s, { "serviceable" });
    analysisText(s, "message");
    analysisText(s, "delivery_classification");
    analysisText(s, "selected_speed");
    const QJsonValue options = s.value(QLatin1String("options"));
    // Read directly and not through analysisObject, so options of another kind, such as an empty
    // array, are tolerated.
    if (options.isObject()) {
        checkSpeedQuote(options.toObject(), "air");
        checkSpeedQuote(options.toObject(), "surface");
    }
}

CartAnalysisData readAnalysisData(const QJsonObject& d)
{
    CartAnalysisData data;
    analysisFlags(d, { "cart_valid" });
    analysisNumbers(d, { "total_items", "subtotal" });
    analysisLists(d, { "inventory_issues", "variation_issues", "reward_opportunities", "warnings" });
    data.offers = analysisOffers(d, "offers");
    data.autoApplyOffers = analysisOffers(d, "auto_apply_offers");
    data.bestOffer = analysisOptionalOffer(d, "best_offer");
    const QJsonObject summary = analysisObject(d, "offer_summary");
    analysisNumbers(summary, { "total_offers", "potential_savings", "auto_apply_count" });
    for (const QJsonValue& entry : analysisList(d, "recommendations")) {
        if (!entry.isObject())
            throw AnalysisWrongKind(QStringLiteral("recommendations"));
        const QJsonObject r = entry.toObject();
        Recommendation rec;
        rec.type = analysisText(r, "type");
        rec.message = analysisText(r, "message");
        // The shortfall and the action below are checked and then dropped; Recommendation has no
        // field for them.
        analysisNumber(r, "shortfall");
        rec.potentialSavings = analysisNumber(r, "potential_savings");
        analysisText(r, "action");
        data.recommendations << rec;
    }
    checkUniversalResponse(analysisObject(d, "universal_response"));
    const QJsonValue packaging = d.value(QLatin1String("packaging"));
    if (!analysisAbsent(packaging))
        checkPackaging(analysisObject(d, "packaging"));
    const QJsonValue shipping = d.value(QLatin1String("shipping"));
    // An absent shipping part must leave both optionals unset; reading it as an empty object would
    // make it look as if shipping had been sent.
    if (!analysisAbsent(shipping)) {
        const QJsonObject s = analysisObject(d, "shipping");
        checkShipping(s);
        data.shipping = ShippingInfo::fromJson(s);
        data.shippingJson = s;
    }
    return data;
}
}

std::optional<CartAnalysisResponse> CartAnalysisResponse::fromJson(
    const QJsonObject& json, QString* error)
{
    try {
        CartAnalysisResponse response;
        analysisFlags(json, { "status" });
        response.status = json.value(QLatin1String("status")).toBool(false);
        analysisText(json, "message");
        // A missing "data" is read as an empty object, so {} gives a response with status false
        // and no offers, not an error.
        response.data = readAnalysisData(analysisObject(json, "data"));
        return response;
    } catch (const AnalysisWrongKind& e) {
        // Callers may pass no error pointer. The key was stored as UTF-8 by toStdString, hence
        // fromUtf8 on the way back.
        if (error)
            *error = QStringLiteral("\"%1\" has the wrong kind").arg(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
