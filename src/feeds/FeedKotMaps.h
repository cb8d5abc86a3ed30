#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// Who is printing: the terminal and the logged-in staff member, for the
// print record each KOT job writes.
struct KotPrintContext {
    int deviceId = 0;
    int branchId = 0;
    QString tenantName;
    QString branchName;
    QString userName;
    QVariant userId; // null when nobody is logged in
    std::optional<QVariantMap> templateConfig;
};

// Which order-type codes an order carries: the feed's own (1 dine-in,
// 2 takeaway, 3 delivery, 4 drive-through) or the back office's (5, 10,
// 15, 20).
enum class KotOrderCodes { Feed, BackOffice };

// One kitchen group of a message's "kot_data".
struct FeedKitchenGroup {
    QString kotNumber;
    QString kitchen;
};

// The order print maps built from what the order feed carries. Throws
// std::runtime_error on a malformed message.
class FeedKotMaps {
public:
    // "6:30PM" from an ISO-8601 time (local time); else the first "h:mm am"
    // found in the text as written; else the text.
    static QString formatOrderTime(const QString& text);
    static bool isWalkInCustomer(const QString& name);
    // Variations without an open item's custom price and name tags.
    static QVariantList filterOpenItemTags(const QJsonObject& line, const QJsonValue& variations);
    // The ticket of one "new_kot" message.
    static QVariantMap directKot(const QJsonObject& kot, const QJsonObject& order, const KotPrintContext& context);
    // A kitchen group's KOT number and kitchen; none when either is no text
    // or its kitchen id is no integer.
    static std::optional<FeedKitchenGroup> kitchenGroup(const QJsonObject& group);
    // A kitchen group's lines; throws when they are not a list of objects.
    static QVariantList groupLines(const QJsonObject& group);
    // The ticket of one kitchen group.
    static QVariantMap kitchenKot(const QVariantList& items, const QString& kitchenName, const QString& kotNumber,
        const QJsonObject& order, KotOrderCodes codes, const KotPrintContext& context);
    // A "new_order"-shaped message of the back office's order: one kitchen
    // group per kitchen, in the order first met.
    static QJsonObject fromBackOfficeOrder(const QJsonObject& order);
    static QString sourceText(const QJsonValue& source);
    static QString valueText(const QJsonValue& value);
};
