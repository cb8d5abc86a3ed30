#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

struct CartItem;

// What a KOT print map takes from outside the order data: the terminal,
// the logged-in user, the table binding and the cart, read when a run starts.
struct KotMapContext {
    QString branchName;
    QString tenantName;
    int deviceId = 0;
    int branchId = 0;
    QString userName;
    std::optional<int> userId;
    // Used only for a map built from cart lines.
    QString tableOrderId;
    QString orderSerialNo;
    QString tableValue;
    QString selectedService;
    QString orderCookingInstruction;
};

// The flat map of 19 keys one KOT run hands to the print manager, and the
// small forms it is made of. Shared by the cart panel and the order success
// screen.
class KotPrintMap {
public:
    // From the print-ready order data.
    // dateOnlyWhenNoTime: the success screen's order time form.
    static QVariantMap fromOrderData(
        const QVariantMap& order, const KotMapContext& context, bool dateOnlyWhenNoTime = false);
    // From cart lines (already turned into item maps), with whatever order
    // data there is.
    static QVariantMap fromCartLines(const QVariantList& itemMaps,
        const std::optional<QVariantMap>& order, const KotMapContext& context);

    // "kot_number", else the first item's "kot_no"; "KOT-001" when empty.
    static QString kotNumber(const QVariantMap& order);
    // "5 Mar 2025, 2:07 PM"; dateOnlyWhenNoTime gives "5 Mar 2025" for a
    // date without a time (the success screen's form).
    static QString formatReceiptDateTime(
        const QVariant& date, const QVariant& time, bool dateOnlyWhenNoTime = false);
    static QVariantMap itemToOrderItemMap(const CartItem& line);

    // The order-type and token texts of the order printing forms.
    static QString formatOrderType(const QVariant& value);
    static QString displayToken(const QString& token);

    static const QStringList& keys();
};
