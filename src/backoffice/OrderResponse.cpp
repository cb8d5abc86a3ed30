#include "OrderResponse.h"

#include "JsonKinds.h"

#include <QJsonArray>

#include <initializer_list>

namespace {

enum class Kind {
    Text, // a text (null or absent takes the default)
    Whole, // a true whole number
    Flag, // true or false
    TextList, // a list of any values
    Loose, // lenient whole, text form, lenient decimal, any: never fails
};

struct KeyKind {
    const char* key;
    Kind kind;
};

void check(const QJsonObject& o, std::initializer_list<KeyKind> keys)
{
    for (const auto& [name, kind] : keys) {
        const QString key = QString::fromLatin1(name);
        switch (kind) {
        case Kind::Text:
            JsonKinds::text(o, key);
            break;
        case Kind::Whole:
            JsonKinds::integer(o, key);
            break;
        case Kind::Flag:
            JsonKinds::flag(o, key);
            break;
        case Kind::TextList:
            JsonKinds::list(o, key);
            break;
        case Kind::Loose:
            break;
        }
    }
}

// A map under the key read by the checker, when present and not null.
template <class Fn> void checkMap(const QJsonObject& o, const char* key, Fn&& checker)
{
    const QString name = QString::fromLatin1(key);
    if (const auto inner = JsonKinds::object(o, name))
        JsonKinds::nested(name, [&] {
            checker(*inner);
            return 0;
        });
}

template <class Fn> void checkList(const QJsonObject& o, const char* key, Fn&& checker)
{
    const QString name = QString::fromLatin1(key);
    const QList<QJsonObject> items = JsonKinds::objects(o, name);
    for (qsizetype i = 0; i < items.size(); ++i)
        JsonKinds::nested(QStringLiteral("%1[%2]").arg(name).arg(i), [&] {
            checker(items[i]);
            return 0;
        });
}

constexpr Kind T = Kind::Text;
constexpr Kind L = Kind::Loose;
constexpr Kind W = Kind::Whole;

void checkCustomer(const QJsonObject& u, Kind whole)
{
    check(u,
        { { "id", whole }, { "name", T }, { "first_name", T }, { "last_name", T }, { "phone", T },
            { "email", T }, { "username", T }, { "balance", T }, { "currency_balance", T },
            { "image", T }, { "role_id", whole }, { "country_code", T }, { "order", whole },
            { "create_date", T }, { "update_date", T } });
}

void checkBranchFields(const QJsonObject& b, Kind whole)
{
    check(b,
        { { "id", whole }, { "name", T }, { "email", T }, { "phone", T }, { "latitude", T },
            { "longitude", T }, { "city", T }, { "state", T }, { "zip_code", T }, { "address", T },
            { "status", whole } });
}

void checkBranch(const QJsonObject& b)
{
    checkBranchFields(b, L);
    checkMap(b, "qrmenu_settings", [](const QJsonObject& s) {
        check(s, { { "payment_modes", Kind::TextList }, { "allow_open_order", Kind::Flag } });
    });
    const auto settings = [](const QJsonObject& s) {
        check(s,
            { { "kot_print", Kind::Flag }, { "payment_modes", Kind::TextList },
                { "kot_print_with_qr", Kind::Flag } });
    };
    checkMap(b, "kiosk_settings", settings);
    checkMap(b, "pos_settings", settings);
}

void checkLine(const QJsonObject& line)
{
    check(line,
        { { "id", L }, { "order_id", L }, { "branch_id", L }, { "item_id", L }, { "item_name", T },
            { "short_code", T }, { "item_image", T }, { "quantity", L }, { "discount", T },
            { "price", T } });
    checkList(line, "item_variations", [](const QJsonObject& v) {
        check(v, { { "item_id", L }, { "variation_name", T }, { "name", T } });
    });
    checkList(line, "item_extras", [](const QJsonObject& extra) {
        const QJsonValue name = extra.value(QStringLiteral("name"));
        const QString key
            = JsonKinds::isNull(name) ? QStringLiteral("addon_item_name") : QStringLiteral("name");
        JsonKinds::text(extra, key);
    });
    check(line,
        { { "item_variation_currency_total", T }, { "item_extra_currency_total", T },
            { "total_convert_price", L }, { "total_currency_price", T }, { "instruction", T },
            { "tax_type", T }, { "tax_rate", L }, { "tax_currency_rate", T }, { "tax_name", T },
            { "tax_currency_amount", T }, { "total_without_tax_currency_price", T },
            { "kitchen_status", L }, { "kitchen_status_text", T }, { "kot_no", T },
            { "sent_to_kitchen_at", T }, { "started_preparing_at", T }, { "completed_at", T } });
}

} // namespace

qint64 OrderResponse::_parseIntValue(const QJsonValue& value)
{
    return JsonKinds::lenientWhole(value);
}

OrderResponse OrderResponse::read(const QJsonObject& data)
{
    OrderResponse r;
    r.id = JsonKinds::lenientWhole(data, QStringLiteral("id"));
    r.orderSerialNo = JsonKinds::text(data, QStringLiteral("order_serial_no"), QString());
    check(data,
        { { "token", T }, { "subtotal_currency_price", T },
            { "subtotal_without_tax_currency_price", T }, { "discount_currency_price", T },
            { "delivery_charge_currency_price", T }, { "total_currency_price", T },
            { "total_tax_currency_price", T }, { "order_type", L }, { "order_datetime", T },
            { "order_date", T }, { "order_time", T }, { "delivery_date", T },
            { "delivery_time", T }, { "payment_method", L }, { "payment_status", L },
            { "discount", L }, { "discount_type", T }, { "discount_value", L },
            { "is_advance_order", L }, { "preparation_time", L }, { "status", L },
            { "status_name", T }, { "reason", T } });
    checkMap(data, "user", [](const QJsonObject& u) { checkCustomer(u, L); });
    check(data, { { "order_address", T } });
    checkMap(data, "branch", checkBranch);
    checkList(data, "order_items", checkLine);
    check(data,
        { { "table_name", T }, { "pos_payment_method", L }, { "pos_payment_note", T },
            { "order_type_text", T }, { "customer_note", T } });
    return r;
}

std::optional<OrderResponse> OrderResponse::fromJson(const QJsonObject& data, QString* error)
{
    return JsonKinds::attempt<OrderResponse>([&] { return read(data); }, error);
}

OrderResponse OrderResponse::readDraftUpdate(const QJsonObject& data)
{
    OrderResponse r;
    const auto id = JsonKinds::integer(data, QStringLiteral("id"));
    if (!id)
        JsonKinds::fail(QStringLiteral("id"), QStringLiteral("an integer"), QJsonValue());
    r.id = *id;
    r.orderSerialNo = JsonKinds::text(data, QStringLiteral("order_serial_no"), QString());
    check(data,
        { { "total_currency_price", T }, { "order_type", W }, { "order_datetime", T },
            { "order_date", T }, { "order_time", T }, { "payment_method", W },
            { "payment_status", W }, { "status", W }, { "status_name", T } });
    checkMap(data, "user", [](const QJsonObject& u) { checkCustomer(u, W); });
    checkMap(data, "branch", [](const QJsonObject& b) { checkBranchFields(b, W); });
    check(data,
        { { "table_name", T }, { "pos_payment_method", W }, { "pos_payment_note", T },
            { "order_type_text", T } });
    return r;
}

std::optional<OrderResponse> OrderResponse::fromDraftUpdateJson(
    const QJsonObject& data, QString* error)
{
    return JsonKinds::attempt<OrderResponse>([&] { return readDraftUpdate(data); }, error);
}
