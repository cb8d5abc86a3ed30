#pragma once

#include "ApiOutcome.h"
#include "ApiResponse.h"
#include "AppConfig.h"
#include "BranchModel.h"
#include "ConnectivityErrors.h"
#include "DiningOrderResponse.h"
#include "OrderDetails.h"
#include "OrderListResponse.h"
#include "OrderResponse.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <initializer_list>
#include <optional>

// Which header set a request starts from.
enum class HeaderForm {
    Standard, // AppConfig::API_HEADERS: Authorization only while a token is held
    Authorised, // standard, with "Authorization" "Bearer <token>" always (bare "Bearer " when
                // logged out)
    Report, // report headers (X-Branch-Id set from the store), then as Authorised
    Login, // standard without "Authorization"
};

struct Category;
struct Offer;
struct OutletMenuWindow;
struct PrintRecord;
struct Product;
class SubCategoryCache;

using QueryItems = QList<QPair<QString, QString>>;

// One back-office request. Path segments that come from outside (ids,
// serial numbers, KOT numbers) go through ApiService::segment so a text id
// can never change the path; query values are always encoded.
struct ApiRequest {
    QByteArray method = "GET";
    QString path; // begins with "/", appended to the API base address
    QueryItems query; // encoded as query components, in this order
    std::optional<QJsonValue> body; // sent as JSON text
    HeaderForm headers = HeaderForm::Authorised;
    RequestHeaders headerChanges; // set on top of the form (a header keeps its place)
    std::optional<QString> bearerToken; // sent instead of the session's token
    qint64 timeoutMs = 0; // 0: wait without limit
    QString tag; // console tag of the operation
};

// The raw outcome of one request: a status and body, or a transport error.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    std::optional<RequestError> error;

    bool failed() const { return error.has_value(); }
    bool statusIn(std::initializer_list<int> codes) const;
    // The body as JSON (any value); nothing, with a format error, otherwise.
    std::optional<QJsonValue> json(RequestError* formatError = nullptr) const;
    std::optional<QJsonObject> jsonObject(RequestError* formatError = nullptr) const;
};

// The terminal's one back-office client. It keeps no state a request reads:
// each request builds its address and headers afresh from the configuration
// at the moment it is sent. Any number of instances may exist; they share
// the process HTTP client.
class ApiService : public QObject {
    Q_OBJECT
public:
    explicit ApiService(QObject* parent = nullptr);

    // The request frame's usual bound on one request's wait, on the Clock.
    static constexpr qint64 kStandardTimeoutMs = 30000;

    // Set by the feature-flag read when it fell back to defaults.
    bool featureFlagsFromDefaults = false;

    // Sends the request and waits for the answer within its time-out. A late
    // answer after the time-out is dropped. Never throws.
    QCoro::Task<HttpAnswer> send(ApiRequest request) const;

    // --- request building ---
    static RequestHeaders headersFor(
        HeaderForm form, const std::optional<QString>& bearerToken = std::nullopt);
    static RequestHeaders _reportHeaders(const std::optional<QString>& bearerToken = std::nullopt);
    static QString segment(const QString& value);
    static QString segment(qint64 value);
    static QString encodeQuery(const QueryItems& query);
    // Throws EnvironmentNotLoaded before the environment file is loaded, and
    // std::invalid_argument for a path with "." or ".." segments.
    static QUrl requestUrl(const QString& path, const QueryItems& query = {});

    // --- staff login, employees, branch and feature flags ---
    // POST "/auth/pin-login" (8 s, no "Authorization"). The answer's token
    // comes back in the result only: the staff session sets the process
    // token, so a refused or rejected login leaves none live.
    QCoro::Task<ApiResponse> login(QJsonObject body) const;
    // POST "/admin/default-access" with {"branch_id": 1}; nothing is read.
    QCoro::Task<> getDefaultAccess() const;
    // GET "/pos/users" of the configured branch; failures marked for the
    // offline path.
    QCoro::Task<ApiResponse> fetchEmployees() const;
    // GET "/admin/setting/branch/show/<id>"; nothing on any failure.
    QCoro::Task<std::optional<BranchModel>> fetchBranchById(qint64 branchId) const;
    // GET "/pos/feature-flags"; the default flags (and featureFlagsFromDefaults
    // set) whenever the answer cannot be used. Never throws.
    QCoro::Task<QMap<QString, bool>> fetchFeatureFlags();
    static QMap<QString, bool> defaultFeatureFlags();

    // --- payment collection: "success" counts only under 200; data is the
    // whole answer; never marked as a connectivity failure ---
    QCoro::Task<ApiResponse> getPaymentOptions() const;
    // An empty phone sends no body, as none does.
    QCoro::Task<ApiResponse> createPaymentLink(QString orderId, QString phone = QString()) const;
    QCoro::Task<ApiResponse> generateQrCode(QString orderId) const;
    QCoro::Task<ApiResponse> checkPaymentLinkStatus(QString orderId) const;
    QCoro::Task<ApiResponse> checkQrCodeStatus(QString qrId) const;

    // --- approvals: the answer object as the back office sent it, whatever
    // the status; {"success": false, "message"} when there is none ---
    QCoro::Task<QVariantMap> requestDiscountApproval(QVariantMap payload) const;
    QCoro::Task<QVariantMap> requestOpenItemApproval(QVariantMap payload) const;
    QCoro::Task<QVariantMap> requestCancellationApproval(QVariantMap payload) const;
    QCoro::Task<QVariantMap> verifyApprovalOtp(qint64 approvalRequestId, QString otpCode) const;
    QCoro::Task<QVariantMap> resendApprovalOtp(qint64 approvalRequestId) const;

    // --- returns: success only for "status" true ---
    QCoro::Task<ApiResponse> lookupOrderForReturn(QString billNumber) const;
    QCoro::Task<ApiResponse> processReturn(QVariantMap payload) const;

    // --- catalogue and offer pulls (fail with a message) ---
    // Every page of "/frontend/item", deduplicated by id, sorted by name.
    QCoro::Task<ApiOutcome<QList<Product>>> fetchProducts() const;
    QCoro::Task<ApiOutcome<QJsonArray>> fetchTaxGroups() const;
    // GET "/admin/pos-category"; the sub-categories go to the cache (the
    // process-wide one when none is given) before the categories come back.
    QCoro::Task<ApiOutcome<QList<Category>>> fetchCategories(
        SubCategoryCache* cache = nullptr) const;
    // The outlet's timed menus; nothing on every failure.
    QCoro::Task<std::optional<QList<OutletMenuWindow>>> fetchEligibleOutletMenus() const;
    // Never marked as connectivity failures.
    QCoro::Task<ApiResponse> fetchInventoryItems(qint64 branchId) const;
    QCoro::Task<ApiResponse> fetchFeaturedItems() const;
    QCoro::Task<ApiResponse> fetchPopularItems() const;
    QCoro::Task<ApiResponse> getKitchens() const;
    QCoro::Task<ApiOutcome<QJsonArray>> getInventoryStock() const;
    // One unreadable offer is skipped; the others come back in answer order.
    QCoro::Task<ApiOutcome<QList<Offer>>> fetchOffers() const;
    // Nothing, with the reason in error, when the offer cannot be read.
    static std::optional<Offer> _offerFromServerJson(
        const QJsonValue& serverOffer, QString* error = nullptr);
    static QJsonObject _buildCompleteOfferMap(const QJsonObject& serverOffer);

    // --- item administration ---
    // The item's "data"; an empty object on every failure (8 s).
    QCoro::Task<QJsonObject> fetchProductDetails(qint64 itemId) const;
    QCoro::Task<QMap<qint64, double>> fetchOutletPricesForBranch() const;
    // Items switched off for the whole business (20 s); fails with a message.
    QCoro::Task<ApiOutcome<QJsonArray>> fetchInactiveItemsForManagement() const;
    // Items switched off at this branch; none without a branch.
    QCoro::Task<ApiOutcome<QJsonArray>> fetchBranchUnavailableItemsForManagement() const;
    // The created item; nothing on every failure (15 s).
    QCoro::Task<std::optional<QJsonObject>> createItem(QJsonObject fields) const;
    QCoro::Task<bool> updateItemPrice(qint64 itemId, double price) const;
    QCoro::Task<bool> updateItemOutletPrice(qint64 itemId, double price) const;
    // Status 5 on, 10 off: the branch override at a branch, the item itself
    // without one (and when switching on an item that is off everywhere).
    QCoro::Task<bool> updateProductStatus(qint64 itemId, int status, QJsonObject item) const;
    // Fields the row lacks are read from the item's details first; nothing
    // is sent (false) when they cannot be read.
    QCoro::Task<bool> _updateProductStatusForWholeBusiness(
        qint64 itemId, int status, QJsonObject item) const;

    // --- pre-order replay: an outcome word ("ok", "retry", "conflict",
    // "rejected") for the change queue ---
    QCoro::Task<QString> changePreOrderStatusOnServer(
        qint64 orderId, int status, std::optional<QString> expectedUpdatedAt) const;
    QCoro::Task<QString> collectPreOrderBalanceOnServer(qint64 orderId, double amount,
        int paymentMethod, std::optional<QString> transactionNo,
        std::optional<QString> expectedUpdatedAt) const;
    QCoro::Task<QString> reschedulePreOrderOnServer(
        qint64 orderId, QString scheduledAt, std::optional<QString> expectedUpdatedAt) const;
    static QString preOrderReplayOutcome(int status);

    // --- answers and failures ---
    static bool _isConnectivityError(const std::optional<RequestError>& error);
    static QString _getUserFriendlyErrorMessage(const RequestError& error);
    static std::optional<QString> _tryParseErrorMessage(const QByteArray& body);
    // A failed ApiResponse with the user text; the connectivity flag only for
    // the operations whose callers have an offline path.
    static ApiResponse failureResponse(const RequestError& error, bool markConnectivity);
    // The envelope {"success", "message", "data"} as an ApiResponse; the
    // fallback text stands in for a missing "message".
    static ApiResponse envelopeResponse(
        const QJsonObject& answer, const QString& successText, const QString& failureText);

    // --- orders: placement, reads, changes, print tracking ---
    // The operations that fail with a message return an ApiOutcome; none throws.
    // Placement adds "client_order_key" to the caller's payload when it has
    // none, so a retry of the same payload carries the same key.
    QCoro::Task<ApiOutcome<DiningOrderResponse>> placeDiningOrder(QVariantMap& payload) const;
    QCoro::Task<ApiOutcome<DiningOrderResponse>> placeDeliveryAndTakeAwayOrder(
        QVariantMap& payload) const;
    // Pending values of the payload are awaited first; the caller's map is not changed.
    QCoro::Task<ApiOutcome<OrderResponse>> addItemToDiningOrder(
        qint64 orderId, QVariantMap payload) const;
    QCoro::Task<ApiOutcome<OrderResponse>> updateDraftOrder(
        qint64 orderId, QVariantMap payload) const;

    QCoro::Task<ApiOutcome<QJsonObject>> getOrderDetails(qint64 orderId) const;
    QCoro::Task<ApiOutcome<OrderDetailsResponse>> fetchOrderDetails(qint64 orderId) const;
    QCoro::Task<ApiOutcome<OrderListResponse>> fetchOrderListing(QString path) const;
    QCoro::Task<ApiOutcome<OrderListResponse>> fetchCustomerOrders(
        qint64 customerId, int pageSize, bool unpaid = false) const;
    QCoro::Task<ApiOutcome<OrderListResponse>> fetchDeliveryOrders(
        QString serialSearch, int page, QString tab) const;

    // Result maps: "success", and "message" and "data" as each operation gives them.
    QCoro::Task<QVariantMap> updateOrderStatus(
        qint64 orderId, int status, QString reason = QString()) const;
    QCoro::Task<QVariantMap> updatePaymentStatus(QString amount, QList<qint64> orderIds,
        QString paymentMethod, QString paymentStatus, QString transactionNo,
        QJsonArray payments = QJsonArray()) const;
    QCoro::Task<QVariantMap> dispatchOrder(QString courierName, qint64 orderId,
        QString trackingNumber = QString(), QString trackingUrl = QString()) const;
    QCoro::Task<QVariantMap> sendBill(qint64 orderId) const;
    QCoro::Task<QVariantMap> splitOrder(QList<qint64> itemIds, qint64 orderId) const;

    QCoro::Task<ApiResponse> cancelOrder(QString orderId,
        QString reason = QStringLiteral("Customer wants to cancel entire order")) const;
    QCoro::Task<ApiResponse> changeOrderPaymentMethod(QString orderId, int paymentMethod) const;
    QCoro::Task<ApiResponse> processRefund(QString orderId) const;
    QCoro::Task<ApiResponse> setOrderServiceChargeWaived(
        QString orderId, QString reason, bool waived) const;
    QCoro::Task<ApiResponse> updateOrderItemServedBy(
        QString orderId, QString orderItemId, std::optional<qint64> servedByEmployeeId) const;

    QCoro::Task<ApiOutcome<OrderDetailsResponse>> addCompItem(
        QString compReason, qint64 itemId, qint64 orderId) const;
    QCoro::Task<ApiOutcome<QJsonObject>> updateKitchenStatus(
        qint64 orderId, QJsonArray items) const;

    // Prints of one KOT known to the back office; 0 when unknown or unreadable.
    QCoro::Task<int> getKotPrintCount(QString kotNumber, QString orderSerialNo) const;
    // {"success": true, "server_print_record_id": <id>}.
    QCoro::Task<ApiOutcome<QVariantMap>> syncPrintRecord(PrintRecord record) const;

    // --- used by the sync engine's callbacks and the application state ---
    // POST "/admin/pre-order" (a "client_order_key" is added when missing);
    // {"id", "order_serial_no"} on 200 or 201.
    QCoro::Task<ApiOutcome<QVariantMap>> createPreOrderOnServer(QVariantMap payload) const;
    // POST "/admin/customer" (8 s); the created customer as data.
    QCoro::Task<ApiResponse> createCustomer(QVariantMap customer) const;
    // GET "/production-plans" of the branch; {"success", "data"} or
    // {"success": false, "message"}.
    QCoro::Task<QVariantMap> getProductionPlans(
        qint64 branchId, std::optional<QString> status = std::nullopt) const;
};
