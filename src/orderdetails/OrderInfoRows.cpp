#include "OrderInfoRows.h"

#include "OrderNumbers.h"
#include "OrderStates.h"
#include "OrderStatusNames.h"
#include "ReceiptUtils.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QTimeZone>

namespace OrderInfoRows {
namespace {
const QLocale& infoRowsLocale()
{
    static const QLocale en(QLocale::English, QLocale::UnitedStates);
    return en;
}

QString infoRowsText(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

bool infoRowsFilled(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// A row that holds a control instead of a value.
QVariantMap infoRowsBadgeRow(const QString& label)
{
    qDebug().noquote() << QStringLiteral("📋 Rendering InfoRow: %1 = [widget]").arg(label);
    return { { QStringLiteral("label"), label }, { QStringLiteral("badge"), true } };
}

} // namespace

QVariantMap infoRow(const QString& label, const QString& value)
{
    qDebug().noquote() << QStringLiteral("📋 Rendering InfoRow: %1 = %2").arg(label, value);
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), value } };
}

QString statusLabel(const OrderDetails& order)
{
    const QString known = order.status ? OrderStatusNames::label(*order.status) : QString();
    if (!known.isEmpty())
        return known;
    return order.statusName.value_or(QStringLiteral("N/A"));
}

QVariantMap statusBadge(const QString& label, bool dark)
{
    const QString key = label.toLower();
    QString color = dark ? QStringLiteral("#9E9E9E") : QStringLiteral("#616161");
    QString icon = QStringLiteral("\u2139");
    if (key == QLatin1String("accept")) {
        color = QStringLiteral("#43A047");
        icon = QStringLiteral("\u2714");
    } else if (key == QLatin1String("pending")) {
        color = QStringLiteral("#FB8C00");
        icon = QStringLiteral("\u23F3");
    } else if (key == QLatin1String("processing")) {
        color = QStringLiteral("#8E24AA");
        icon = QStringLiteral("\u21BB");
    } else if (key == QLatin1String("delivered")) {
        color = QStringLiteral("#388E3C");
        icon = QStringLiteral("\u2713");
    } else if (key == QLatin1String("canceled") || key == QLatin1String("cancel")
        || key == QLatin1String("cancelled")) {
        color = QStringLiteral("#E53935");
        icon = QStringLiteral("\u2715");
    }
    return { { QStringLiteral("text"), label.toUpper() }, { QStringLiteral("color"), color },
        { QStringLiteral("icon"), icon } };
}

QString orderTypeLabel(const OrderDetails& order)
{
    if (order.orderTypeText)
        return *order.orderTypeText;
    switch (order.orderType.value_or(-1)) {
    case wire(OrderTypeCode::Delivery): return QStringLiteral("Delivery");
    case wire(OrderTypeCode::Takeaway): return QStringLiteral("Takeaway");
    case wire(OrderTypeCode::Pos): return QStringLiteral("POS");
    case wire(OrderTypeCode::DineIn): return QStringLiteral("Dine In");
    default: return QStringLiteral("Unknown");
    }
}

bool isDeliveryOrder(const OrderDetails& order)
{
    return (order.orderTypeText && order.orderTypeText->toLower().contains(QLatin1String("delivery")))
        || order.orderType == OrderTypeCode::Delivery;
}

QVariantList infoRows(const OrderDetails& order)
{
    QVariantList rows;
    rows << infoRow(QStringLiteral("Order Number"),
        QLatin1Char('#')
            + OrderNumbers::displayNumberFor(order.orderSerialNo, order.displayOrderNumber, order.localOrderNumber));
    if (const auto ref = OrderNumbers::secondaryOrderNumber(
            order.displayOrderNumber, order.localOrderNumber, order.orderSerialNo))
        rows << infoRow(QStringLiteral("Server Ref."), *ref);
    if (order.brandName)
        rows << infoRow(QStringLiteral("Brand"), *order.brandName);
    if (infoRowsFilled(order.collectionCode))
        rows << infoRow(QStringLiteral("Collection Code"), *order.collectionCode);
    rows << infoRowsBadgeRow(QStringLiteral("Status"));
    rows << infoRow(QStringLiteral("Date"), infoRowsText(order.orderDate));
    rows << infoRow(QStringLiteral("Time"), infoRowsText(order.orderTime));
    if (order.deliveryTime && !order.deliveryTime->trimmed().isEmpty())
        rows << infoRow(QStringLiteral("Requested Time"), order.deliveryTime->trimmed());
    rows << infoRow(QStringLiteral("Order Type"), orderTypeLabel(order));
    if (order.tableName)
        rows << infoRow(QStringLiteral("Table"), *order.tableName);
    if (order.pax)
        rows << infoRow(QStringLiteral("Guests"), QString::number(*order.pax));
    if (infoRowsFilled(order.businessDate) && order.businessDate != order.orderDate)
        rows << infoRow(QStringLiteral("Business Date"), *order.businessDate);
    rows << infoRow(QStringLiteral("Branch"),
        order.branch && order.branch->name ? *order.branch->name : QStringLiteral("N/A"));
    rows << infoRow(QStringLiteral("Order Source"), order.sourceText.value_or(QStringLiteral("N/A")));
    if (order.creator) {
        QString value = order.creator->name.value_or(QStringLiteral("N/A"));
        if (infoRowsFilled(order.creator->phone))
            value += QStringLiteral(" (%1)").arg(*order.creator->phone);
        rows << infoRow(QStringLiteral("Created By"), value);
    }
    if (order.device) {
        const auto part = [&](const char* key) {
            const QJsonValue v = order.device->value(QLatin1String(key));
            return v.isUndefined() || v.isNull() ? QStringLiteral("N/A") : v.toVariant().toString();
        };
        rows << infoRow(QStringLiteral("Device"), QStringLiteral("%1 (%2)").arg(part("device_name"), part("type")));
    }
    if (order.user && infoRowsFilled(order.user->companyName))
        rows << infoRow(QStringLiteral("Company"), *order.user->companyName);
    if (infoRowsFilled(order.cookingInstruction))
        rows << infoRow(QStringLiteral("Customer Notes"), *order.cookingInstruction);
    if (order.orderAddress.isObject()) {
        const QJsonValue landmark = order.orderAddress.toObject().value(QStringLiteral("landmark"));
        const QString text = landmark.isNull() || landmark.isUndefined() ? QString() : landmark.toVariant().toString();
        if (!text.isEmpty())
            rows << infoRow(QStringLiteral("Delivery Notes"), text);
    }
    if (infoRowsFilled(order.internalNotes))
        rows << infoRow(QStringLiteral("Your Internal Notes"), *order.internalNotes);
    return rows;
}

QVariantList userRows(const OrderDetails& order)
{
    const std::optional<orderdetails::User>& user = order.user;
    QVariantList rows;
    rows << infoRow(QStringLiteral("Name"), user && user->name ? *user->name : QStringLiteral("N/A"));
    rows << infoRow(QStringLiteral("Phone"), user && user->phone ? *user->phone : QStringLiteral("N/A"));
    if (order.aggregatorExtras) {
        const QJsonValue code = order.aggregatorExtras->value(QStringLiteral("phone_access_code"));
        const QString text = code.isNull() || code.isUndefined() ? QString() : code.toVariant().toString();
        if (!text.isEmpty())
            rows << infoRow(QStringLiteral("Phone Code"), text);
    }
    rows << infoRow(QStringLiteral("Email"), user && user->email ? *user->email : QStringLiteral("N/A"));
    if (!isDeliveryOrder(order))
        return rows;
    bool gap = true;
    if (order.orderAddress.isObject()) {
        const QJsonObject address = order.orderAddress.toObject();
        const auto field = [&](const char* key) {
            const QJsonValue v = address.value(QLatin1String(key));
            return v.isNull() || v.isUndefined() ? QString() : v.toVariant().toString();
        };
        const QString recipient = field("recipient_name");
        if (!recipient.isEmpty()) {
            const QString phone = field("phone");
            QVariantMap row = infoRow(QStringLiteral("Deliver To"),
                phone.isEmpty() ? recipient : recipient + QStringLiteral(" · ") + phone);
            row.insert(QStringLiteral("gapBefore"), true);
            rows << row;
            gap = false;
        }
    }
    QVariantMap address = infoRow(QStringLiteral("Delivery Address"),
        ReceiptUtils::formatDeliveryAddress(order.orderAddress.toVariant(), QStringLiteral("Not Available")));
    if (gap)
        address.insert(QStringLiteral("gapBefore"), true);
    rows << address;
    return rows;
}

QString riderStatusColor(const QString& currentStatus)
{
    const QString key = currentStatus.toLower();
    if (key == QLatin1String("assigned"))
        return QStringLiteral("#2196F3");
    if (key == QLatin1String("at-store"))
        return QStringLiteral("#9C27B0");
    if (key == QLatin1String("out-for-delivery"))
        return QStringLiteral("#FF9800");
    if (key == QLatin1String("delivered"))
        return QStringLiteral("#4CAF50");
    return QStringLiteral("#9E9E9E");
}

QVariantMap riderCard(const orderdetails::RiderInfo& rider)
{
    QVariantMap card;
    if (rider.currentStatus) {
        card.insert(QStringLiteral("status"), rider.displayStatus());
        card.insert(QStringLiteral("statusColor"), riderStatusColor(*rider.currentStatus));
    }
    QVariantList rows;
    if (rider.name)
        rows << infoRow(QStringLiteral("Name"), *rider.name);
    if (rider.phone)
        rows << infoRow(QStringLiteral("Phone"),
            rider.altPhone ? *rider.phone + QStringLiteral("  /  ") + *rider.altPhone : *rider.phone);
    card.insert(QStringLiteral("rows"), rows);
    QVariantList timeline;
    for (qsizetype i = 0; i < rider.statusUpdates.size(); ++i) {
        const orderdetails::RiderStatusUpdate& update = rider.statusUpdates.at(i);
        timeline << QVariantMap { { QStringLiteral("label"), update.displayLabel() },
            { QStringLiteral("time"), update.timestamp ? formatRiderTimestamp(*update.timestamp) : QString() },
            { QStringLiteral("current"), i == rider.statusUpdates.size() - 1 } };
    }
    card.insert(QStringLiteral("timeline"), timeline);
    return card;
}

QString formatRiderTimestamp(const QString& text)
{
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return text;
    const QDateTime local = parsed.toLocalTime();
    return QStringLiteral("%1 %2 %3  %4")
        .arg(local.date().day(), 2, 10, QLatin1Char('0'))
        .arg(infoRowsLocale().monthName(local.date().month(), QLocale::ShortFormat))
        .arg(local.date().year())
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}

QString formatOrderDateTime(const std::optional<QString>& date, const std::optional<QString>& time)
{
    if (!date && !time)
        return {};
    const QString d = date.value_or(QString()).trimmed();
    const QString t = time.value_or(QString()).trimmed();
    if (d.isEmpty() && t.isEmpty())
        return {};
    const QString joined = (d + QLatin1Char(' ') + t).trimmed();
    const QDateTime parsed = QDateTime::fromString(
        d + QLatin1Char('T') + (t.isEmpty() ? QStringLiteral("00:00:00") : t), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return joined;
    const QDate day = parsed.date();
    const QString dayText = QStringLiteral("%1 %2 %3")
                                .arg(day.day())
                                .arg(infoRowsLocale().monthName(day.month(), QLocale::ShortFormat))
                                .arg(day.year());
    if (t.isEmpty())
        return dayText;
    const int hour = parsed.time().hour();
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1, %2:%3 %4")
        .arg(dayText)
        .arg(twelve)
        .arg(parsed.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

} // namespace OrderInfoRows
