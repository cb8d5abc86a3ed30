// Placeholders of template texts and the printed forms of payment
// method, payment status and order type.

#include "ReceiptPlaceholders.h"

#include "NameTable.h"
#include "ReceiptTemplateParser.h"
#include "TemplateValues.h"
#include "VariantRead.h"

#include <QVarLengthArray>

#include <array>
#include <bitset>
#include <cmath>
#include <optional>
#include <string_view>

using namespace TemplateValues;

namespace {

// In the order they are filled: a value holding a later placeholder is
// filled again, as the bills have always printed it.
constexpr std::array<const char*, ReceiptPlaceholders::count> placeholderNames { "tenant_name",
    "branch_name", "tenant_name_with_branch", "branch_name_or_tenant", "branch_address",
    "branch_phone", "food_license", "tax_registration", "fssai", "gstin", "order_number",
    "token_number", "kot_number", "kot_label", "order_source", "brand_name", "order_type",
    "order_time", "customer_name", "customer_phone", "customer_phone_code", "delivery_address",
    "delivery_notes", "delivery_gps", "collection_code", "cashier_name", "subtotal", "tax_name",
    "tax_group_name", "tax", "delivery_fee", "service_charge_label", "service_charge",
    "packaging_charge_label", "packaging_charge", "discount_label", "discount", "applied_offers",
    "total", "rounded_total", "round_off", "payment_status", "payment_method",
    "payment_status_only", "order_note", "cooking_instruction", "table_name", "waiter_name",
    "kitchen_name", "print_copy_number", "aggregator_name", "pre_order_label",
    "scheduled_at_formatted", "advance_amount_formatted", "balance_due_formatted",
    "balance_paid_formatted", "preorder_notes", "loyalty_points_earned", "loyalty_points_used",
    "loyalty_discount", "agg_ordered_at", "agg_prepare_by", "agg_phone_line", "brand_or_tenant",
    "product_count" };

// The braced names stand in the same order as placeholderNames, so an index into this list is also
// the placeholder's place.
const QStringList& placeholders()
{
    static const QStringList braced = [] {
        QStringList out;
        for (const char* name : placeholderNames)
            out << u'{' + QLatin1String(name) + u'}';
        return out;
    }();
    return braced;
}

// The place in the list of a placeholder's name; -1 for none.
int placeAt(QStringView name)
{
    static const NameTable<ReceiptPlaceholders::count> places(placeholderNames);
    return places.find(name);
}

// Which placeholders the text holds, by their place in the list.
std::bitset<placeholderNames.size()> placeholdersIn(QStringView text)
{
    std::bitset<placeholderNames.size()> found;
    // The search goes on from just after the opening brace, not after the closing one, so a stray
    // brace hides nothing: in "{a {total}" the name "a {total" is unknown, but the next step
    // starts at the second brace and finds "total".
    for (qsizetype open = text.indexOf(u'{'); open >= 0; open = text.indexOf(u'{', open + 1)) {
        const qsizetype close = text.indexOf(u'}', open + 1);
        // With no closing brace after this one, none of the later opening braces can have one
        // either.
        if (close < 0)
            break;
        const int place = placeAt(text.sliced(open + 1, close - open - 1));
        if (place >= 0)
            found.set(size_t(place));
    }
    return found;
}

// The whole text has to be a number: "5" gives 5, while "5 items" and an empty text give nothing.
std::optional<int> integerText(const QString& lower)
{
    bool ok = false;
    const int number = lower.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// Runs at compile time so that valueFor can use names as case labels. A misspelt name gives -1,
// which compiles as a label but matches no place, so check new labels against the spelling in
// placeholderNames.
constexpr int placeOf(std::string_view name)
{
    for (int i = 0; i < int(placeholderNames.size()); ++i) {
        if (std::string_view(placeholderNames[size_t(i)]) == name)
            return i;
    }
    return -1;
}

constexpr int branchPlace = placeOf("branch_name");
constexpr int tenantPlace = placeOf("tenant_name");
constexpr int cashierPlace = placeOf("cashier_name");

// The value of the placeholder at place i of the list.
QString valueFor(int place, const ReceiptPlaceholders::Values& values)
{
    const QVariantMap& data = values.data();
    const auto text = [&values](int at) { return textOf(values.at(at)); };
    using P = ReceiptTemplateParser;
    // Only placeholders whose text is not simply the value under their own key have a case here; a
    // new derived placeholder needs one, or it falls to the default.
    switch (place) {
    case placeOf("tenant_name_with_branch"): {
        const QString branch = text(branchPlace);
        return branch.isEmpty() ? text(tenantPlace)
                                : text(tenantPlace) + QStringLiteral(", ") + branch;
    }
    case placeOf("branch_name_or_tenant"): {
        const QString branch = text(branchPlace);
        return branch.isEmpty() ? text(tenantPlace) : branch;
    }
    // Both names print the same licence number, which _extractLicenses takes from the "licenses"
    // list or from "food_license".
    case placeOf("food_license"):
    case placeOf("fssai"):
        return P::_extractLicenses(data).foodLicense.value_or(QString());
    case placeOf("tax_registration"):
    case placeOf("gstin"):
        return P::_extractLicenses(data).taxRegistration.value_or(QString());
    case placeOf("order_type"):
        return P::_resolveOrderType(values.at(place));
    // The test looks at the customer's name alone, so an order with a phone number but no name
    // prints these four as empty.
    case placeOf("customer_name"):
    case placeOf("customer_phone"):
    case placeOf("customer_phone_code"):
    case placeOf("agg_phone_line"):
        return values.walkInCustomer() ? QString() : text(place);
    case placeOf("cashier_name"): {
        const QString cashier = text(cashierPlace);
        return cashier.isEmpty() ? QStringLiteral("Unknown Cashier") : cashier;
    }
    case placeOf("payment_status"):
        return P::_resolvePaymentStatus(values.at(place));
    // The payment method chosen at the till, when there is one, goes before the order's own
    // "payment_method".
    case placeOf("payment_method"): {
        const QVariant pos = data.value(QStringLiteral("pos_payment_method"));
        return P::_resolvePaymentMethod(isNull(pos) ? values.at(place) : pos);
    }
    default:
        return text(place);
    }
}

// Each placeholder in the order of the list, a value holding a later
// placeholder filled again in its turn, as the bills have always printed.
QString filledInListOrder(const QString& text, const ReceiptPlaceholders::Values& values)
{
    // Works on the set of places still to fill, so the loop skips names the text does not hold and
    // stops once the set is empty.
    QString out = text;
    const QStringList& braced = placeholders();
    auto present = placeholdersIn(out);
    for (qsizetype i = 0; i < braced.size() && present.any(); ++i) {
        if (!present.test(size_t(i)))
            continue;
        // The place is cleared before its value goes in, and replace does not look again at what
        // it inserted, so a value holding its own placeholder cannot loop.
        present.reset(size_t(i));
        const QString value = valueFor(int(i), values);
        out.replace(braced[i], value);
        // A value holding a later placeholder is filled in its turn.
        if (value.contains(u'{')) {
            // The whole text is scanned, not just the value, since a value ending in "{to"
            // followed by a literal "tal}" also makes a placeholder.
            auto later = placeholdersIn(out);
            // Places up to and including the current one have had their turn and stay as they
            // stand. A customer_name of "{total}" is filled, because total comes later in the
            // list; an order_note of "{total}" prints with its braces.
            for (size_t done = 0; done <= size_t(i); ++done)
                later.reset(done);
            present |= later;
        }
    }
    return out;
}

} // namespace

namespace ReceiptPlaceholders {

// The lookup by name at run time, for callers outside this namespace; valueFor's labels use the
// compile-time one above.
int placeOf(QStringView name)
{
    return placeAt(name);
}

// Keeps a reference to the map and pointers to the values inside it, which is why the map may not
// change or go away while this object is in use. Keys that name no placeholder are passed over,
// and a null pointer marks a placeholder whose key is missing.
Values::Values(const QVariantMap& data)
    : m_data(data)
{
    m_values.fill(nullptr);
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const int place = placeAt(it.key());
        if (place >= 0)
            m_values[size_t(place)] = &it.value();
    }
}

// The place must be from 0 to count - 1. The -1 that placeOf gives for an unknown name has to be
// caught before, as the index is not checked here.
const QVariant& Values::at(int place) const
{
    // Static, so that the reference returned for a missing key stays valid after the call.
    static const QVariant none;
    const QVariant* value = m_values[size_t(place)];
    return value ? *value : none;
}

// The first call stores its answer in a mutable field although the method is const, so one object
// must not be used from two threads at once without a lock.
bool Values::walkInCustomer() const
{
    if (!m_walkIn)
        m_walkIn = ReceiptTemplateParser::_isWalkInCustomer(m_data);
    return *m_walkIn;
}

// Worked out anew on each call; only the walk-in answer is kept between calls.
QString Values::filled(int place) const
{
    return valueFor(place, *this);
}

// Pieces and places alternate, and there is always one piece more than there are places. "Bill
// {order_number} of {total}" gives the pieces "Bill ", " of " and "" with the places of
// order_number and total between them. A closing brace on its own is ordinary text and stays in
// its piece.
std::optional<Cut> cut(const QString& text)
{
    Cut out;
    qsizetype from = 0;
    for (qsizetype open = text.indexOf(u'{'); open >= 0; open = text.indexOf(u'{', from)) {
        const qsizetype close = text.indexOf(u'}', open + 1);
        if (close < 0)
            return std::nullopt;
        // The name runs to the first closing brace, so "{a {total}" is not cut at all: "a {total"
        // is unknown, and the text is left to filledInListOrder, which does find the inner
        // placeholder.
        const int place = placeAt(QStringView(text).sliced(open + 1, close - open - 1));
        if (place < 0)
            return std::nullopt;
        out.pieces.push_back(text.sliced(from, open - from));
        out.places.push_back(place);
        from = close + 1;
    }
    // The text after the last placeholder goes in even when empty, which keeps the count of pieces
    // one above the places.
    out.pieces.push_back(text.sliced(from));
    return out;
}

// Cuts the text on every call. A caller that fills one text many times can keep the result of cut
// and use the overload below.
QString fill(const QString& text, const Values& values)
{
    if (!text.contains(u'{'))
        return text;
    return fill(text, cut(text), values);
}

QString fill(const QString& text, const std::optional<Cut>& cut, const Values& values)
{
    // In one walk from left to right when every brace opens a known
    // placeholder and no value holds a brace: then no filled value can make
    // a placeholder, and the result is the one the list order gives.
    if (!cut)
        return filledInListOrder(text, values);
    // A cut without places means the text has no opening brace, so there is nothing to fill.
    if (cut->places.empty())
        return text;
    // The values are collected before anything is written, which gives the exact length of the
    // result and lets a value with a brace still send the whole text the long way.
    QVarLengthArray<QString, 8> filled;
    qsizetype size = 0;
    for (const int place : cut->places) {
        QString value = values.filled(place);
        if (value.contains(u'{'))
            return filledInListOrder(text, values);
        size += value.size();
        filled.append(std::move(value));
    }
    for (const QString& piece : cut->pieces)
        size += piece.size();
    // A text that is one placeholder is its value.
    if (filled.size() == 1 && size == filled.front().size())
        return filled.front();
    // The characters start out uninitialized, so the copies below must write exactly size of them.
    // "No {token_number}!" with the value "12" has pieces of 3 and 1 characters and a value of 2,
    // so size is 6.
    QString out(size, Qt::Uninitialized);
    QChar* write = out.data();
    const auto copy = [&write](const QString& part) {
        write = std::copy_n(part.constData(), part.size(), write);
    };
    // Each piece is followed by the value at the same index; the last piece has none.
    for (size_t i = 0; i < cut->pieces.size(); ++i) {
        copy(cut->pieces[i]);
        if (i < cut->places.size())
            copy(filled[qsizetype(i)]);
    }
    return out;
}

} // namespace ReceiptPlaceholders

// Walks the whole map for each text that holds a brace. To fill several texts from one map, build
// a single Values and call ReceiptPlaceholders::fill.
QString ReceiptTemplateParser::_replacePlaceholders(const QString& text, const QVariantMap& data)
{
    if (!text.contains(u'{'))
        return text;
    return ReceiptPlaceholders::fill(text, ReceiptPlaceholders::Values(data));
}

// A blank name counts as a walk-in. The three spellings must be the whole name, whatever its case,
// so "Walk-in Raj" is a named customer.
bool ReceiptTemplateParser::_isWalkInCustomer(const QVariantMap& data)
{
    const QString name = textAt(data, QStringLiteral("customer_name")).trimmed().toLower();
    return name.isEmpty() || name == QLatin1String("walk-in") || name == QLatin1String("walkin")
        || name == QLatin1String("walk in");
}

QString ReceiptTemplateParser::_resolvePaymentMethod(const QVariant& value)
{
    if (isNull(value))
        return {};
    const QString raw = value.toString();
    const QString method = raw.trimmed().toLower();
    // Tested before plain cash, because "cash on delivery" also contains "cash".
    if (method.contains(QLatin1String("cash on delivery")) || method == QLatin1String("cod"))
        return QStringLiteral("Cash on Delivery");
    if (method.contains(QLatin1String("cash")))
        return QStringLiteral("Cash");
    if (method.contains(QLatin1String("card")))
        return QStringLiteral("Card");
    if (method == QLatin1String("online") || method.contains(QLatin1String("banking"))
        || method.contains(QLatin1String("upi")))
        return QStringLiteral("UPI");
    if (method == QLatin1String("other"))
        return QStringLiteral("Other");
    // A text that is no number becomes 0, which has no case, and so reaches the default.
    switch (integerText(method).value_or(0)) {
    case 1:
        return QStringLiteral("Cash");
    case 2:
        return QStringLiteral("Card");
    case 3:
        return QStringLiteral("UPI");
    case 4:
        return QStringLiteral("Other");
    case 5:
        return QStringLiteral("Cash on Delivery");
    default:
        // An unknown method prints as it came, with its own case and spaces, not in the trimmed
        // lower-case form used for matching.
        return raw;
    }
}

QString ReceiptTemplateParser::_resolvePaymentStatus(const QVariant& value)
{
    if (isNull(value))
        return {};
    const QString raw = value.toString();
    const QString status = raw.trimmed().toLower();
    // A part payment is never printed as paid in full.
    if (status.contains(QLatin1String("partial")))
        return QStringLiteral("Partially Paid");
    // Has to come before the "paid" test, since "unpaid" contains "paid".
    if (status.contains(QLatin1String("unpaid")))
        return QStringLiteral("Unpaid");
    if (status.contains(QLatin1String("paid")))
        return QStringLiteral("Paid");
    if (status.contains(QLatin1String("pending")))
        return QStringLiteral("Pending");
    // Status codes are only looked at when no word matched; a code without a case prints as it
    // came.
    switch (integerText(status).value_or(0)) {
    case 5:
        return QStringLiteral("Paid");
    case 10:
        return QStringLiteral("Unpaid");
    case 20:
        return QStringLiteral("Partially Paid");
    default:
        return raw;
    }
}

QString ReceiptTemplateParser::_resolveOrderType(const QVariant& value)
{
    if (isNull(value))
        return {};
    const QString raw = value.toString();
    const QString type = raw.trimmed().toLower();
    if (type.contains(QLatin1String("deliver")))
        return QStringLiteral("Delivery");
    if (type.contains(QLatin1String("take")) || type.contains(QLatin1String("pickup")))
        return QStringLiteral("Takeaway");
    if (type.contains(QLatin1String("dine")) || type.contains(QLatin1String("table")))
        return QStringLiteral("Dine In");
    // Compared whole, as a search for "pos" would also match inside longer words such as
    // "deposit".
    if (type == QLatin1String("pos"))
        return QStringLiteral("POS");
    // These numbers are separate from the payment status codes: 5 is a delivery here but "Paid"
    // there.
    switch (integerText(type).value_or(0)) {
    case 5:
        return QStringLiteral("Delivery");
    case 10:
        return QStringLiteral("Takeaway");
    case 15:
        return QStringLiteral("POS");
    case 20:
        return QStringLiteral("Dine In");
    default:
        return raw;
    }
}

// The "licenses" list goes first and the plain keys fill in only what it did not give. When two
// elements are of the same kind, the later one wins.
ReceiptTemplateParser::Licenses ReceiptTemplateParser::_extractLicenses(const QVariantMap& data)
{
    Licenses out;
    const QVariant licenses = data.value(QStringLiteral("licenses"));
    if (isList(licenses)) {
        for (const QVariant& element : licenses.toList()) {
            if (!isMap(element))
                continue;
            const QVariantMap license = element.toMap();
            const QString type = textAt(license, QStringLiteral("type")).toLower();
            // An element may carry its number under either key; "number" is preferred unless it is
            // null.
            const QString number = !isNull(license.value(QStringLiteral("number")))
                ? textAt(license, QStringLiteral("number"))
                : textAt(license, QStringLiteral("license_number"));
            // Skipped so that an element without a number cannot replace one found earlier.
            if (number.isEmpty())
                continue;
            if (type.contains(QLatin1String("fssai")) || type.contains(QLatin1String("food")))
                out.foodLicense = number;
            else if (type.contains(QLatin1String("gst")) || type.contains(QLatin1String("tax")))
                out.taxRegistration = number;
        }
    }
    if (!out.foodLicense && data.contains(QStringLiteral("food_license")))
        out.foodLicense = textAt(data, QStringLiteral("food_license"));
    if (!out.taxRegistration && data.contains(QStringLiteral("tax_registration")))
        out.taxRegistration = textAt(data, QStringLiteral("tax_registration"));
    return out;
}

// Changes the map in place, so it has to run before a Values is made from that map.
void ReceiptTemplateParser::_addAggregatorTicketFields(QVariantMap& data)
{
    // Only a blank time is replaced by the order time, so one that billTemplate copied from the
    // platform's extras is kept.
    if (textAt(data, QStringLiteral("agg_ordered_at")).trimmed().isEmpty())
        data.insert(
            QStringLiteral("agg_ordered_at"), textAt(data, QStringLiteral("order_time")).trimmed());

    const QString phone = textAt(data, QStringLiteral("customer_phone")).trimmed();
    const QString code = textAt(data, QStringLiteral("customer_phone_code")).trimmed();
    // Phone "5550100" with code "22" gives "5550100, (22)". Without a code the phone stands alone,
    // and without a phone the line is empty even if there is a code.
    data.insert(QStringLiteral("agg_phone_line"),
        phone.isEmpty()      ? QString()
            : code.isEmpty() ? phone
                             : phone + QStringLiteral(", (") + code + u')');

    const QString brand = textAt(data, QStringLiteral("brand_name")).trimmed();
    data.insert(QStringLiteral("brand_or_tenant"),
        brand.isEmpty() ? textAt(data, QStringLiteral("tenant_name")).trimmed() : brand);

    // A count that came with the data is kept and the items are not added up.
    if (!textAt(data, QStringLiteral("product_count")).trimmed().isEmpty())
        return;
    const QVariant items = data.value(QStringLiteral("items"));
    if (!isList(items))
        return;
    double count = 0;
    for (const QVariant& element : items.toList()) {
        if (!isMap(element))
            continue;
        const QVariantMap item = element.toMap();
        if (isOffTheOrder(item.value(QStringLiteral("kitchen_status"))))
            continue;
        // A quantity that cannot be read as a number counts as one.
        count += decimal(textAt(item, QStringLiteral("quantity"))).value_or(1);
    }
    // Rounded once, after adding: two items of 0.5 make 1, where rounding each would make 2.
    // Halves go away from zero, so 2.5 becomes 3.
    data.insert(QStringLiteral("product_count"), QString::number(qint64(std::round(count))));
}
