#pragma once

#include "CartItem.h"
#include "KOTTracking.h"
#include "Product.h"
#include "OfferDiscount.h"
#include "OrderPayloadItems.h"
#include "ServiceChargeRule.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CartOffers;
class CartTableBinding;
class CartMenu;
class ApiService;

// The terminal's one cart: its lines, the context of an order loaded into
// it, the KOT tracking, and the money state every total is computed from.
// Registered once; the selling screen, the cart panel, payment, offers and
// tables share it. Every change ends with cartChanged, and screens read the
// figures again.
class CartController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int lineCount READ lineCount NOTIFY cartChanged)
    Q_PROPERTY(QVariantList lines READ linesForView NOTIFY cartChanged)
    Q_PROPERTY(int totalItemCount READ totalItemCount NOTIFY cartChanged)
    Q_PROPERTY(double totalOfferDiscount READ totalOfferDiscount NOTIFY cartChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY cartChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY cartChanged)
    Q_PROPERTY(double totalAmount READ totalAmount NOTIFY cartChanged)
    Q_PROPERTY(double subtotal READ subtotal NOTIFY cartChanged)
    Q_PROPERTY(double grandTotal READ grandTotal NOTIFY cartChanged)
    Q_PROPERTY(double grandTotalWithOffers READ grandTotalWithOffers NOTIFY cartChanged)
    Q_PROPERTY(double roundedGrandTotal READ roundedGrandTotal NOTIFY cartChanged)
    Q_PROPERTY(double roundOff READ roundOff NOTIFY cartChanged)
    Q_PROPERTY(double totalSavings READ totalSavings NOTIFY cartChanged)
    Q_PROPERTY(double totalTax READ totalTax NOTIFY cartChanged)
    Q_PROPERTY(QString formattedTotalTax READ formattedTotalTax NOTIFY cartChanged)
    Q_PROPERTY(QJsonArray taxBreakdown READ taxBreakdown NOTIFY cartChanged)
    Q_PROPERTY(double pendingDiscountAmount READ pendingDiscountAmount NOTIFY cartChanged)
    Q_PROPERTY(double discountAmount READ discountAmount NOTIFY cartChanged)
    Q_PROPERTY(double loyaltyDiscountAmount READ loyaltyDiscountAmount NOTIFY cartChanged)
    Q_PROPERTY(QString discountType READ discountType NOTIFY cartChanged)
    Q_PROPERTY(double discountValue READ discountValue NOTIFY cartChanged)
    Q_PROPERTY(QString discountError READ discountError NOTIFY cartChanged)
    Q_PROPERTY(bool isDiscountApproved READ isDiscountApproved NOTIFY cartChanged)
    Q_PROPERTY(bool isMembershipDiscount READ isMembershipDiscount NOTIFY cartChanged)
    Q_PROPERTY(bool isManualDiscountApplied READ isManualDiscountApplied NOTIFY cartChanged)
    Q_PROPERTY(QString membershipPlanName READ membershipPlanName NOTIFY cartChanged)
    Q_PROPERTY(double loyaltyRedeemPoints READ loyaltyRedeemPoints NOTIFY cartChanged)
    Q_PROPERTY(QString loyaltyError READ loyaltyError NOTIFY cartChanged)
    Q_PROPERTY(double deliveryCharge READ deliveryCharge NOTIFY cartChanged)
    Q_PROPERTY(bool isManualDeliveryFee READ isManualDeliveryFee NOTIFY cartChanged)
    Q_PROPERTY(double packagingCharge READ packagingCharge NOTIFY cartChanged)
    Q_PROPERTY(bool isManualPackagingCharge READ isManualPackagingCharge NOTIFY cartChanged)
    Q_PROPERTY(bool serviceChargeWaived READ serviceChargeWaived NOTIFY cartChanged)
    Q_PROPERTY(bool isUpdatingServiceCharge READ isUpdatingServiceCharge NOTIFY cartChanged)
    Q_PROPERTY(bool isReturnMode READ isReturnMode NOTIFY cartChanged)
    Q_PROPERTY(double returnCredit READ returnCredit NOTIFY cartChanged)
    Q_PROPERTY(double netPayable READ netPayable NOTIFY cartChanged)
public:
    explicit CartController(QObject* parent = nullptr);
    ~CartController() override;

    // Installs the save watcher on the line list (service registry hook).
    void onInit();

    // ---- lines ----
    const QList<CartItem>& items() const { return m_items; }
    int lineCount() const { return int(m_items.size()); }
    QVariantList linesForView() const;

    // id + "_" + compact JSON of the customisation map.
    static QString getItemKey(const CartItem& line);
    // The line's name while it is in this cart (the "key" of lines), kept
    // when its choices change and when a reload of its order brings it
    // back (the same order item).
    static QString lineKey(const CartItem& line);
    // The line of that name; -1 when none is.
    int indexOfLine(const QString& key) const;
    static bool compareCustomizations(const QJsonObject& a, const QJsonObject& b);

    void addToCart(const Product& product);
    void addToCartWithCustomizations(
        const Product& product, const QJsonObject& customizations, const QString& price);
    // False, with "Item is not an open item" in error, for any other line.
    bool addOpenItemToCart(const CartItem& line, QString* error = nullptr);
    void addSweetBoxToCart(const CartItem& line);
    // One unit less of the last line of the product (no customisations
    // given) or of the first line with equal customisations.
    void removeFromCart(
        const QString& itemId, const std::optional<QJsonObject>& customizations = std::nullopt);
    void updateCartItemWeight(const CartItem& line, double newWeight);
    double getItemQuantity(const QString& itemId) const;
    int totalItemCount() const;

    // ---- weight variants ----
    static bool isWeightVariantFromCustomizations(
        const Product& product, const QJsonObject& customizations);
    static std::optional<double> getWeightVariantPrice(
        const Product& product, const QJsonObject& customizations);

    // ---- stock and order type ----
    static bool isItemActive(const Product& product);
    void showItemNotAvailableSnackbar(const QString& name);
    bool isProductAvailableForCurrentOrderType(const Product& product) const;
    bool checkStockForAdd(const QString& itemId, double quantityToAdd);
    static QString fmtQty(double value);
    // Takes out the lines not sold for the order-type code; their names.
    QStringList validateAndRemoveIneligibleItemsForOrderType(int orderTypeCode);

    // ---- offers ----
    const QList<OfferDiscount>& offerDiscounts() const { return m_offerDiscounts; }
    double totalOfferDiscount() const { return m_totalOfferDiscount; }
    void applyOfferDiscount(int offerId, const QString& name, double amount);
    void removeOfferDiscount(int offerId);
    Q_INVOKABLE void clearOfferDiscounts();
    // The offers engine calls it after merging server-confirmed offers.
    void setOfferDiscounts(const QList<OfferDiscount>& discounts);
    void addRewardItemToCart(const Product& product, int quantity, const QString& offerName);
    void removeRewardItem(const QString& itemId, const QString& offerName);
    void incrementRewardItem(const CartItem& line);
    void removeRewardItemFromCart(const QString& itemId, const QJsonObject& customizations);
    Q_INVOKABLE void clearRewardItems();
    void clearAllOffersBeforeReanalysis();
    // The loaded order's offers ({"offerId", "amount", "name"}), kept with
    // its lines: every offer analysis, which starts from a cart without
    // offers, puts them back, until the cart is emptied or the cashier
    // removes one.
    QList<QJsonObject> serverConfirmedOffers() const { return m_serverConfirmedOffers; }
    void forgetRestoredOffer(qint64 offerId);

    // ---- manual discount and loyalty ----
    QString discountType() const { return m_discountType; }
    double discountValue() const { return m_discountValue; }
    QString discountError() const { return m_discountError; }
    bool isDiscountApproved() const { return m_isDiscountApproved; }
    bool isMembershipDiscount() const { return m_isMembershipDiscount; }
    // The cashier's own discount is on the order (a membership one is not).
    bool isManualDiscountApplied() const
    {
        return m_isDiscountApproved && !m_isMembershipDiscount && m_discountValue > 0;
    }
    QString membershipPlanName() const { return m_membershipPlanName; }
    double loyaltyRedeemPoints() const { return m_loyaltyRedeemPoints; }
    QString loyaltyError() const { return m_loyaltyError; }
    Q_INVOKABLE void validateAndSetDiscount(const QString& text);
    Q_INVOKABLE void setDiscountType(const QString& type);
    Q_INVOKABLE void applyApprovedDiscount();
    Q_INVOKABLE void clearDiscount();
    void applyMembershipDiscount(const QString& planName, double percentage);
    Q_INVOKABLE void clearMembershipDiscount();
    void validateAndSetLoyaltyRedeem(const QString& text, std::optional<double> maxRedeemPoints,
        double availablePoints, double minRedeemPoints);
    Q_INVOKABLE void clearLoyaltyRedemption();

    // ---- money ----
    // The amount to collect by the company's rounding method.
    static double roundToCollected(double amount);
    double totalAmount() const; // every line, returns included
    double saleAmount() const; // the sale lines only
    double subtotal() const; // without inclusive taxes, returns left out
    double grandTotal() const; // with exclusive taxes, returns left out
    double pendingDiscountAmount() const;
    double discountAmount() const;
    double loyaltyDiscountAmount() const;
    std::optional<ServiceChargeResult> serviceCharge() const;
    double grandTotalWithOffers() const;
    double roundedGrandTotal() const;
    double roundOff() const;
    double totalSavings() const;
    QJsonObject cartTaxData() const;
    double totalTax() const;
    QJsonArray taxBreakdown() const;
    QString formattedTotalTax() const;
    // The menu's products by id (the tax data of product lines).
    QHash<QString, Product> productsMap() const;

    // ---- service charge ----
    std::optional<ServiceChargeRule> serviceChargeRule() const;
    bool hasRegularItems() const;
    bool editsExistingOrder() const;
    QString chargeOrderType() const { return m_chargeOrderType; }
    bool serviceChargeWaived() const { return m_serviceChargeWaived; }
    bool serviceChargeOnOrder() const { return m_serviceChargeOnOrder; }
    bool isUpdatingServiceCharge() const { return m_isUpdatingServiceCharge; }
    Q_INVOKABLE void setServiceChargeWaived(bool waived);
    // No text on success; the server's message when it refused.
    QCoro::Task<std::optional<QString>> changeServiceChargeOnOrder(
        std::optional<QString> reason, bool waived);

    // ---- packaging and delivery ----
    double packagingCharge() const { return m_packagingCharge; }
    bool isManualPackagingCharge() const { return m_isManualPackagingCharge; }
    double deliveryCharge() const { return m_deliveryCharge; }
    bool isManualDeliveryFee() const { return m_isManualDeliveryFee; }
    QString deliveryClassification() const { return m_deliveryClassification; }
    std::optional<QString> deliverySpeed() const { return m_deliverySpeed; }
    Q_INVOKABLE void recalculatePackagingCharge(const QString& orderTypeKey);
    Q_INVOKABLE void setManualPackagingCharge(double amount);
    void setAutoDeliveryFee(double fee);
    Q_INVOKABLE void useAutoDeliveryFee();
    Q_INVOKABLE void setManualDeliveryFee(double fee);
    void setDeliveryClassification(const QString& classification);
    void setDeliverySpeed(const std::optional<QString>& speed);

    // ---- returns ----
    // Replaces the return lines by lines of the selections ("item_id",
    // "order_item_id", "item_name", "unit_price", "selected_qty",
    // "return_reason", "is_defective").
    void loadReturnItems(const QList<QJsonObject>& selections);
    Q_INVOKABLE void clearReturnItems();
    bool isReturnMode() const;
    double returnCredit() const;
    double netPayable() const;

    // ---- order payload ----
    // The order payload's "items": every line whole (includeAllItems), or
    // only the changes against the loaded order's lines. Fails, naming the
    // line, when a line cannot be sent.
    OrderPayloadItems getOrderPayloadItems(bool includeAllItems = false) const;
    // The same as JSON text in key order; empty with the reason in error on
    // a failure.
    QByteArray getOrderPayloadItemsJson(bool includeAllItems = false, QString* error = nullptr) const;
    // The bill's modifier lines of a line ({"name", "price"} maps).
    QJsonArray billModifierLines(const CartItem& line) const;
    // The weight option a weight customisation names among the line's
    // variations.
    static std::optional<QJsonObject> weightVariantOption(const CartItem& line);

    // ---- kitchen ----
    const QMap<QString, KOTTracking>& kotTracking() const { return m_kotTracking; }
    void clearItemKOTTracking(const QString& itemId);
    // A KOT went out with the product's current quantity.
    void updateKOTTracking(const QString& productId, const QString& kotNumber, double firedQuantity);
    bool hasKOTFired(const QString& productId) const;
    // Puts back a whole tracking map as it was saved aside.
    void setKOTTracking(const QMap<QString, KOTTracking>& tracking);
    // Changes one line in place (kitchen status, server item id, served-by)
    // and refreshes the line list.
    void updateLine(int index, const std::function<void(CartItem&)>& change);
    // One unit less of the line at index, as removeFromCart does it; true
    // when that took the line out.
    bool removeUnitAt(int index);

    // A save or an offer analysis the last change started and that has not
    // run yet: the cart on screen is not the cart the terminal settles on.
    bool hasPendingWork() const { return m_savePending || m_offerAnalysesDue > 0; }

    // ---- order context ----
    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }
    const QHash<QString, QJsonObject>& originalItems() const { return m_originalItems; }
    // The loaded order's lines as the server has them, by line key.
    void setOriginalItems(const QHash<QString, QJsonObject>& lines);
    QString lastLoadedOrderId() const { return m_lastLoadedOrderId; }
    // An order loaded from outside the table binding's handler: the handler
    // then does not load it a second time.
    void markOrderLoaded(const QString& orderId) { m_lastLoadedOrderId = orderId; }
    bool isLoadingOrder() const { return m_isLoadingOrder; }
    bool suppressAutoSave() const { return m_suppressAutoSave; }
    QString orderCookingInstruction() const { return m_orderCookingInstruction; }
    int servedByEmployeeId() const { return m_servedByEmployeeId; }
    QString servedByEmployeeName() const { return m_servedByEmployeeName; }
    // The order-level served-by employee (0 and empty: none) and cooking
    // instruction, as the cashier set them on the panel.
    void setServedByEmployee(int id, const QString& name);
    void setOrderCookingInstruction(const QString& text);

    // ---- loading an existing order ----
    // Loads whatever order the table binding points at, once.
    QCoro::Task<> setTableInfo();
    // Loads a server order; a failure ends in errorMessage and keeps the
    // cart and its stored copy as they were.
    QCoro::Task<> fetchOrderDetails(qint64 orderId);
    void restoreChargesFromOrder(std::optional<double> deliveryCharge, std::optional<double> packagingCharge);
    static std::optional<double> parseCurrency(const std::optional<QString>& text);
    // A product's flat price text as a number; nothing when it is not one.
    static std::optional<double> readPrice(const QString& text);
    static QString mapOrderTypeToServiceType(std::optional<qint64> code);
    // Loads an order kept only in the local store; throws "Failed to load
    // offline order: ..." and leaves the cart as it was.
    QCoro::Task<> fetchOrderDetailsOffline(QString localOrderNumber);

    // ---- emptying ----
    // Full reset after an order is finished, cancelled or abandoned.
    QCoro::Task<> clearCart();
    Q_INVOKABLE void startClearCart();
    // The lines only; the order context stays.
    Q_INVOKABLE void clearCartItems();
    // Another table: the lines and the loaded-order markers, without saving.
    Q_INVOKABLE void resetCartForNewTable();
    // Lines, discounts, charges, offers and KOT tracking, and the customer.
    QCoro::Task<> clearAllData();

    // ---- persistence ----
    Q_INVOKABLE void saveCartToStorage();
    QCoro::Task<> loadCartFromStorage();
    // The stored cart's age at nowMs, held within qint64.
    static qint64 storedCartAgeMs(qint64 nowMs, qint64 storedAtMs);
    // The lines of a stored cart's text; throws std::runtime_error naming
    // the first line that cannot be read.
    static QList<CartItem> readStoredCart(const QString& text);
    QCoro::Task<> loadCartAfterLogin();

    static constexpr qint64 kMaxStoredCartAgeMs = 3600000;
    static constexpr qint64 kOfferAnalysisDelayMs = 300;
    static constexpr qint64 kOfferNoticeSuppressMs = 5000;

signals:
    void cartChanged();
    // The line list changed (added, removed, replaced, refreshed).
    void itemsChanged();

private:
    friend class CartControllerTest;

    // Every line change ends here: a line new to the cart (or a copy of
    // one in it) gets its own identity.
    void refreshItems();
    // Lines of a reload of the order take the identity of the line they
    // were (the same order item).
    void keepLineIds(QList<CartItem>& incoming) const;
    void afterLineChange();
    void scheduleOfferAnalysis();
    void updateTotalOfferDiscount();
    void clearOrderSideState();
    // Lines, loaded lines, discount, offer discounts, loyalty, cooking
    // instruction and served-by, in that order.
    void clearLinesAndReductions();
    void clearCharges();
    void showNotice(const QString& kind, const QString& title, const QString& text, qint64 ms);
    std::optional<int> currentOrderTypeCode() const;
    QString currentOrderTypeLabel() const;
    int findLine(const QString& id, const QJsonObject& customizations) const;
    void setupProductsListener();
    void invalidateProductsMap();
    void recheckApprovedDiscount();
    void clearOffersNow();
    // Lines recorded locally as sent are marked sent (and tracked when
    // rebuildTracking).
    void mergeLocalKotStatuses(const QString& orderKey, bool rebuildTracking);

    QList<CartItem> m_items;
    quint64 m_lastLineId = 0;
    bool m_isLoading = false;
    QString m_errorMessage;
    QHash<QString, QJsonObject> m_originalItems;
    QString m_lastLoadedOrderId;
    bool m_isLoadingOrder = false;
    bool m_suppressAutoSave = false;
    QList<OfferDiscount> m_offerDiscounts;
    double m_totalOfferDiscount = 0;
    QMap<QString, KOTTracking> m_kotTracking;
    QList<QJsonObject> m_serverConfirmedOffers;
    QString m_orderCookingInstruction;
    int m_servedByEmployeeId = 0;
    QString m_servedByEmployeeName;

    // Money state; the figures are read from it.
    QString m_discountError;
    QString m_discountType = QStringLiteral("percentage");
    double m_discountValue = 0;
    bool m_isDiscountApproved = false;
    QString m_membershipPlanName;
    bool m_isMembershipDiscount = false;
    double m_loyaltyRedeemPoints = 0;
    QString m_loyaltyError;
    double m_deliveryCharge = 0;
    bool m_isManualDeliveryFee = false;
    QString m_deliveryClassification = QStringLiteral("normal");
    double m_packagingCharge = 0;
    bool m_isManualPackagingCharge = false;
    bool m_serviceChargeWaived = false;
    QString m_chargeOrderType = QStringLiteral("takeaway");
    bool m_serviceChargeOnOrder = true;
    bool m_isUpdatingServiceCharge = false;
    std::optional<QString> m_deliverySpeed;

    // Each line's stored text with the line it was written from: a save
    // writes again only the lines that changed since the last one.
    struct StoredLine {
        CartItem line;
        QByteArray text;
    };
    QList<StoredLine> m_storedLines;
    QByteArray storedLinesText();

    bool m_productsListenerReady = false;
    bool m_savePending = false;
    int m_offerAnalysesDue = 0;
    // The stored cart holds the lines of the last change signalled; the
    // queued save then has nothing to add.
    bool m_savedSinceChange = false;
    quint64 m_loadSerial = 0; // a newer load makes older answers stale
    mutable std::optional<QHash<QString, Product>> m_productsCache;
    // The line sums, kept until the lines or the menu's products change.
    quint64 m_linesRevision = 0;
    struct LineSums {
        quint64 revision = ~quint64(0);
        std::optional<double> subtotal;
        std::optional<double> grandTotal;
        std::optional<QJsonObject> tax;
    };
    mutable LineSums m_sums;
    LineSums& sums() const;
    double computeSubtotal() const;
    double computeGrandTotal() const;
    // The grand total with its charges, before discounts, offers and loyalty.
    double totalBeforeDeductions() const;
    std::unique_ptr<ApiService> m_api;
};
