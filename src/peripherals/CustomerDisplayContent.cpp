/*
 * Turns a display message into JSON and back. Reading is lenient: fromJson() passes its fields
 * through textOf(), optionalText(), isTrue() or listOf(), so a missing or mistyped value becomes
 * text or a default and not an error. Writing goes through OrderedObject, which joins the text by
 * hand to keep the keys in call order; lines and rows write themselves and are spliced in as
 * finished JSON. Messages are plain values, so the with...() methods edit a copy.
 */
#include "CustomerDisplayContent.h"
#include "VariantRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace {
// Indexed by the enum's value, so the order must match CustomerDisplayMode. A new mode needs its
// name here and a higher loop bound in fromJson().
const char* const kModeNames[] = { "idle", "cart", "payment", "paid", "thanks" };

// The text form of a value as the other side wrote it: numbers as digits.
QString textOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers take the integer path because 'g' may write them with an exponent: 1000000
        // would read 1e+06. A fraction such as 2.5 falls through and keeps the fewest digits that
        // read back as the same number.
        if (const auto whole = VariantRead::exactInteger(number))
            return QString::number(*whole);
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// Keeps absent apart from empty: null or a missing key gives no value, while "" gives an empty
// string that is present.
std::optional<QString> optionalText(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return textOf(value);
}

// Only a JSON true counts; the text "true" or the number 1 reads as false.
bool isTrue(const QJsonValue& value) { return value.isBool() && value.toBool(); }

// One JSON object written key by key, in the order the keys are added.
class OrderedObject {
public:
    OrderedObject& add(const char* key, const QJsonValue& value)
    {
        return addRaw(key, encoded(value));
    }
    // Takes json as it stands, so it must already be valid JSON; the key isn't escaped either. An
    // empty m_text marks the first key and picks '{' over ','.
    OrderedObject& addRaw(const char* key, const QByteArray& json)
    {
        m_text += m_text.isEmpty() ? '{' : ',';
        m_text += '"';
        m_text += key;
        m_text += "\":";
        m_text += json;
        return *this;
    }
    QByteArray text() const { return m_text.isEmpty() ? QByteArray("{}") : m_text + '}'; }

private:
    // QJsonDocument needs an array or object at the top, so a bare value is wrapped to get Qt's
    // escaping: Tea becomes ["Tea"], then "Tea".
    static QByteArray encoded(const QJsonValue& value)
    {
        // A value alone: the array's brackets come off.
        const QByteArray inArray = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
        return inArray.mid(1, inArray.size() - 2);
    }
    QByteArray m_text;
};

template <typename T> QByteArray listText(const QList<T>& items)
{
    QByteArray text = "[";
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            text += ',';
        text += items.at(i).toJsonText();
    }
    return text + ']';
}

// Anything but an array gives an empty list. An element that isn't an object still yields an item
// with empty fields, so the count stays the same.
template <typename T> QList<T> listOf(const QJsonValue& value)
{
    QList<T> items;
    if (!value.isArray())
        return items;
    for (const QJsonValue& element : value.toArray())
        items << T::fromJson(element.toObject());
    return items;
}

// Writes no value as JSON null, so the key is still sent and optionalText() reads it back as no
// value.
QJsonValue nullable(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}
} // namespace

CustomerDisplayLine CustomerDisplayLine::fromJson(const QJsonObject& json)
{
    return { textOf(json.value(QLatin1String("name"))), textOf(json.value(QLatin1String("qty"))),
        textOf(json.value(QLatin1String("price"))), textOf(json.value(QLatin1String("detail"))),
        textOf(json.value(QLatin1String("note"))) };
}

QJsonObject CustomerDisplayLine::toJson() const
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("qty"), qty },
        { QStringLiteral("price"), price }, { QStringLiteral("detail"), detail },
        { QStringLiteral("note"), note } };
}

QByteArray CustomerDisplayLine::toJsonText() const
{
    return OrderedObject()
        .add("name", name)
        .add("qty", qty)
        .add("price", price)
        .add("detail", detail)
        .add("note", note)
        .text();
}

CustomerDisplayRow CustomerDisplayRow::fromJson(const QJsonObject& json)
{
    return { textOf(json.value(QLatin1String("label"))), textOf(json.value(QLatin1String("value"))),
        isTrue(json.value(QLatin1String("discount"))) };
}

QJsonObject CustomerDisplayRow::toJson() const
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), value },
        { QStringLiteral("discount"), discount } };
}

QByteArray CustomerDisplayRow::toJsonText() const
{
    return OrderedObject().add("label", label).add("value", value).add("discount", discount).text();
}

const CustomerDisplayContent& CustomerDisplayContent::idleMessage()
{
    static const CustomerDisplayContent idle;
    return idle;
}

QString CustomerDisplayContent::modeName(CustomerDisplayMode mode)
{
    return QString::fromLatin1(kModeNames[int(mode)]);
}

CustomerDisplayContent CustomerDisplayContent::fromJson(const QJsonObject& json)
{
    CustomerDisplayContent m;
    const QJsonValue mode = json.value(QLatin1String("mode"));
    if (!mode.isNull() && !mode.isUndefined()) {
        const QString name = textOf(mode);
        // A name that matches nothing leaves the default, idle; so does a number, since 1 becomes
        // the text "1" and not the second mode.
        for (int i = 0; i < 5; ++i) {
            if (name == QLatin1String(kModeNames[i]))
                m.mode = CustomerDisplayMode(i);
        }
    }
    const auto text = [&json](const char* key) { return textOf(json.value(QLatin1String(key))); };
    m.qrData = optionalText(json.value(QLatin1String("qrData")));
    m.qrImageUrl = optionalText(json.value(QLatin1String("qrImageUrl")));
    m.amountText = text("amountText");
    m.orderNumber = text("orderNumber");
    m.caption = text("caption");
    m.hint = text("hint");
    m.lines = listOf<CustomerDisplayLine>(json.value(QLatin1String("lines")));
    m.savingsText = text("savingsText");
    m.rows = listOf<CustomerDisplayRow>(json.value(QLatin1String("rows")));
    m.customerName = text("customerName");
    m.pointsText = text("pointsText");
    m.orderTypeText = text("orderTypeText");
    m.orderNote = text("orderNote");
    m.businessName = text("businessName");
    m.logoUrl = text("logoUrl");
    m.askPhone = isTrue(json.value(QLatin1String("askPhone")));
    m.phoneStatus = text("phoneStatus");
    m.phoneMessage = text("phoneMessage");
    m.busyText = text("busyText");
    m.gateway = text("gateway");
    return m;
}

// Parses the text form back, so the key list lives in one place and the two forms can't drift
// apart.
QJsonObject CustomerDisplayContent::toJson() const
{
    return QJsonDocument::fromJson(toJsonText()).object();
}

QByteArray CustomerDisplayContent::toJsonText() const
{
    return OrderedObject()
        .add("mode", modeName(mode))
        .add("qrData", nullable(qrData))
        .add("qrImageUrl", nullable(qrImageUrl))
        .add("amountText", amountText)
        .add("orderNumber", orderNumber)
        .add("caption", caption)
        .add("hint", hint)
        .addRaw("lines", listText(lines))
        .add("savingsText", savingsText)
        .addRaw("rows", listText(rows))
        .add("customerName", customerName)
        .add("pointsText", pointsText)
        .add("orderTypeText", orderTypeText)
        .add("orderNote", orderNote)
        .add("businessName", businessName)
        .add("logoUrl", logoUrl)
        .add("askPhone", askPhone)
        .add("phoneStatus", phoneStatus)
        .add("phoneMessage", phoneMessage)
        .add("busyText", busyText)
        .add("gateway", gateway)
        .text();
}

// Fills only what the message lacks, so its own name or logo wins over the arguments. The gateway
// is dropped from the copy in either case.
CustomerDisplayContent CustomerDisplayContent::withBranding(const QString& name, const QString& logo) const
{
    CustomerDisplayContent copy = *this;
    if (copy.businessName.isEmpty())
        copy.businessName = name;
    if (copy.logoUrl.isEmpty())
        copy.logoUrl = logo;
    copy.gateway.clear();
    return copy;
}

// Takes the phone prompt and its status away, so the copy asks for nothing while the busy text is
// up. Cart lines and summary rows stay.
CustomerDisplayContent CustomerDisplayContent::withBusy(const QString& text) const
{
    CustomerDisplayContent copy = *this;
    copy.busyText = text;
    copy.askPhone = false;
    copy.phoneStatus.clear();
    copy.phoneMessage.clear();
    copy.gateway.clear();
    return copy;
}

QString CustomerDisplayContent::gatewayName(const QString& key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (trimmed.compare(QLatin1String("phonepe"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("PhonePe");
    // Only the first letter changes: "abc" gives "Abc" and "aBC" gives "ABC". A name with a
    // capital further in needs its own case, like the one above.
    return trimmed.left(1).toUpper() + trimmed.mid(1);
}
