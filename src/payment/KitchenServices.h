#pragma once

#include "CheckoutCart.h"
#include "CheckoutContext.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class DatabaseService;
class KotService;
class LocalOrderService;
class PrintTrackingService;

// What one kitchen's KOT print came to.
struct KitchenPrintResult {
    bool success = false;
    QString kitchenName;
    QString printerName; // empty when no printer took the job
    bool noPrinterConfigured = false;
    QString suggestedAction; // for a missing printer
    QString message;
};

// One cart line with what KOT firing reads beyond the checkout view.
struct KitchenCartLine {
    CheckoutCartLine line;
    QString itemKey; // product id, "_", JSON text of the customisation map
    QString sweetBoxName;
    QJsonArray sweetBoxItems; // SweetBoxItem maps
    double sweetBoxPackagingCost = 0;
};

// The cart's kitchen side: KOT tracking, kitchen statuses and the lines of
// the loaded order the back office already has.
class KitchenCart {
public:
    virtual ~KitchenCart() = default;

    virtual QList<KitchenCartLine> kitchenLines() const = 0;
    // The quantity the last KOT of the product carried; none when untracked.
    virtual std::optional<double> firedQuantity(const QString& productId) const = 0;
    virtual void updateKOTTracking(
        const QString& productId, const QString& kotNumber, double firedQuantity) = 0;
    // The kitchen status of the cart line at that index.
    virtual void setKitchenStatus(int index, int status) = 0;
    // Item key -> {"quantity", "price", "itemId"}.
    virtual QHash<QString, QJsonObject> originalItems() const = 0;
    virtual void setOriginalItems(const QHash<QString, QJsonObject>& lines) = 0;
    virtual void saveCart() = 0;
};

// What KOT firing, due bills and mark-as-paid reach beyond the checkout
// core. Each may be missing, as the operations say.
struct KitchenServices {
    KitchenCart* cart = nullptr;
    LocalOrderService* localOrders = nullptr; // KOT statuses, KOT numbers, tokens
    KotService* kot = nullptr;
    // Prints one kitchen group's KOT (PrinterManager.printKOTsByKitchen with
    // fullKOT); missing: no KOT printer.
    using KotPrinter
        = std::function<QCoro::Task<QList<KitchenPrintResult>>(QVariantMap printData, int copyNumber)>;
    KotPrinter printKots;
    PrintTrackingService* tracking = nullptr;
    DatabaseService* database = nullptr; // cached customers
    // The printer provider's KOT switch; missing: on.
    std::function<bool()> kotPrintEnabled;
    // Print tracking on; missing: the store's print tracking settings.
    std::function<bool()> printTrackingEnabled;
    std::function<QString()> userName;
    // The table binding's writes (TableService).
    std::function<void(const QString& orderId)> updateBindingOrderId;
    std::function<void(const QString& orderNumber)> updateBindingOrderNumber;
    std::function<void(const QString& orderId, const QString& orderNumber, int paymentStatus,
        int statusCode)>
        updateTableInfo;
    std::function<void()> resetBinding;
    // The dining sections reload their tables.
    std::function<void()> reloadSectionTables;
    // Opens the order success screen.
    std::function<void()> openOrderSuccess;
};
