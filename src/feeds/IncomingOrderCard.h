#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// What the incoming-orders panel shows for one waiting feed order, read
// from its incoming record. Every key is optional and a value of the wrong
// kind counts as absent, so a half-filled platform message still shows.
namespace IncomingOrderCard {
// Absent: 0; a number as it is; anything else read as decimal text, 0 when
// it does not read.
double toDouble(const QVariant& value);
// The symbol and the amount, two decimals only when it has a fraction.
QString money(double amount, const QString& symbol);
// Sources 5 (website), 10 (mobile app) and 40 (AI agent).
bool isOnlineSource(std::optional<int> source);
// 1 "Dine In", 2 "Takeaway", anything else "Delivery".
QString orderTypeLabel(std::optional<int> orderType);
QString chargeLabel(const QVariant& type);
// The first two item names (cut at 15 characters) and "+N" for the rest.
QString quickItemsPreview(const QVariantList& items);
QString itemCountText(int count);
// Lowercase platform key to the header colour (ARGB) and icon name.
quint32 brandColor(const QString& platformKey);
QString platformIcon(const QString& platformKey);

// The card's whole view: header, summary, scheduled and kitchen boxes,
// items, address, price summary and the buttons' captions and routing.
QVariantMap build(const QVariantMap& record, const QString& symbol, const QDate& today);
// The reject dialog's title, note, reasons and button for an order.
QVariantMap rejectDialog(const QString& serialNo, std::optional<int> source);
// The order id as text (a number or a text id alike); empty when the order
// carries none.
QString orderId(const QVariantMap& record);
}
