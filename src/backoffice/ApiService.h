#pragma once

#include "ApiOutcome.h"
#include "ApiResponse.h"
#include "AppConfig.h"
#include "AppointmentModel.h"
#include "BranchModel.h"
#include "ConnectivityErrors.h"
#include "CustomerAddress.h"
#include "DiningOrderResponse.h"
#include "DiningResult.h"
#include "DiningSectionResponse.h"
#include "MarketingConsentConfig.h"
#include "OrderDetails.h"
#include "OrderListResponse.h"
#include "OrderResponse.h"
#include "TableResponse.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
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
class TransferCancel;

using QueryItems = QList<QPair<QString, QString>>;

// How the back office took an item's on/off change: only an unreachable
// back office is worth queueing; a refusal is final and carries its words.
struct ItemStatusChange {
    enum class Result { Accepted, Refused, Unreachable };
    Result result = Result::Unreachable;
    QString message; // the back office's message on a refusal, the error otherwise

    bool accepted() const { return result == Result::Accepted; }
    static ItemStatusChange accept() { return { Result::Accepted, {} }; }
    static ItemStatusChange refuse(const QString& why) { return { Result::Refused, why }; }
    static ItemStatusChange unreachable(const QString& why) { return { Result::Unreachable, why }; }
};

// One back-office request. Path segments that come from outside (ids,
// serial numbers, KOT numbers) go through ApiService::segment so a text id
// can never change the path; query values are always encoded.
struct ApiRequest {
    QByteArray method = "GET";
    QString path; // begins with "/", appended to the API base address
    QueryItems query; // encoded as query components, in this order
    std::optional<QJsonValue> body; // sent as JSON text
    QStringList bodyKeyOrder; // a map body's keys written first, in this order (Qt sorts them)
    QStringList listItemKeyOrder; // the same for the maps in the body's lists
    HeaderForm headers = HeaderForm::Authorised;
    RequestHeaders headerChanges; // set on top of the form (a header keeps its place)
    std::optional<QString> bearerToken; // sent instead of the session's token
    qint64 timeoutMs = 0; // 0: the standard limit, ApiService::kStandardTimeoutMs;
                          // ApiService::kNoTimeLimit: none
    // A transfer (a report file): no total limit, but given up when nothing
    // arrives for this long; 0: not a transfer.
    qint64 idleTimeoutMs = 0;
    qint64 maxBytes = 0; // a transfer's size cap; 0: none
    QPointer<TransferCancel> cancel; // a transfer's Cancel; none when null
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

    // The request frame's usual bound on one request's wait, on the Clock;
    // also the bound of every request that names none of its own.
    static constexpr qint64 kStandardTimeoutMs = 30000;
    // For the few calls whose answer is worth any wait (a pre-order change
    // that may already be recorded): only a transport failure ends them.
    static constexpr qint64 kNoTimeLimit = -1;
    // A transfer (a report file) is given up when nothing arrives for this long.
    static constexpr qint64 kTransferSilenceMs = 30000;
    // An export is held whole in memory before it is saved: a report file
    // beyond this is refused, announced or arriving.
    static constexpr qint64 kExportMaxBytes = 64 * 1024 * 1024;

    // Set by the feature-flag read when it fell back to defaults.
    bool featureFlagsFromDefaults = false;

    // Sends the request and waits for the answer within its time-out (the
    // standard one when it names none). A late answer after the time-out is
    // dropped; the time-out is a connectivity failure. Never throws.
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
    // The login answer as login() gives it back.
    static ApiResponse _loginResponse(const HttpAnswer& answer);
    // POST "/admin/default-access" with {"branch_id": 1}; nothing is read.
    QCoro::Task<> getDefaultAccess() const;
    // GET "/pos/users" of the configured branch; failures marked for the
    // offline path: no answer, a time-out and a server error (5xx).
    QCoro::Task<ApiResponse> fetchEmployees() const;
    // The roster answer as fetchEmployees() gives it back.
    static ApiResponse _employeesResponse(const HttpAnswer& answer);
    // GET "/admin/setting/branch/show/<id>"; nothing on any failure.
    QCoro::Task<std::optional<BranchModel>> fetchBranchById(qint64 branchId) const;
    // The branch details answer as fetchBranchById() reads it.
    static std::optional<BranchModel> _branchDetailsResponse(const HttpAnswer& answer);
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
    // A payment answer as these calls read it (every exchange logged).
    static ApiResponse _paymentResponse(const HttpAnswer& answer);

    // --- approvals: the answer object as the back office sent it, whatever
    // the status; {"success": false, "message"} when there is none; with an
    // "errors" object also "errors_order", its keys in the order sent ---
    QCoro::Task<QVariantMap> requestDiscountApproval(QVariantMap payload) const;
    QCoro::Task<QVariantMap> requestOpenItemApproval(QVariantMap payload) const;
    QCoro::Task<QVariantMap> requestCancellationApproval(QVariantMap payload) const;
    QCoro::Task<QVariantMap> verifyApprovalOtp(qint64 approvalRequestId, QString otpCode) const;
    QCoro::Task<QVariantMap> resendApprovalOtp(qint64 approvalRequestId) const;

    // --- returns: success only for "status" true ---
    QCoro::Task<ApiResponse> lookupOrderForReturn(QString billNumber) const;
    QCoro::Task<ApiResponse> processReturn(QVariantMap payload) const;
    // A return lookup or return answer as those calls read it.
    static ApiResponse _returnResponse(const HttpAnswer& answer);

    // --- catalogue and offer pulls (fail with a message) ---
    // Every page of "/frontend/item", deduplicated by id, sorted by name.
    QCoro::Task<ApiOutcome<QList<Product>>> fetchProducts() const;
    QCoro::Task<ApiOutcome<QJsonArray>> fetchTaxGroups() const;
    // GET "/admin/pos-category"; the sub-categories go to the cache (the
    // process-wide one when none is given) before the categories come back.
    QCoro::Task<ApiOutcome<QList<Category>>> fetchCategories(
        SubCategoryCache* cache = nullptr) const;
    // The categories of the answer's rows; an unreadable row is skipped and logged.
    static QList<Category> _readCategoryRows(const QJsonArray& rows);
    // The outlet's timed menus; nothing on every failure.
    QCoro::Task<std::optional<QList<OutletMenuWindow>>> fetchEligibleOutletMenus() const;
    // The timed menus answer as fetchEligibleOutletMenus() gives it back.
    static std::optional<QList<OutletMenuWindow>> _outletMenusResponse(const HttpAnswer& answer);
    // Never marked as connectivity failures.
    QCoro::Task<ApiResponse> fetchInventoryItems(qint64 branchId) const;
    // The inventory answer as fetchInventoryItems() reads it.
    static ApiResponse _inventoryItemsResponse(const HttpAnswer& answer);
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
    // The details and the status they came with (0 when no answer came).
    struct ProductDetailsRead {
        QJsonObject data; // empty when unread
        int status = 0;
    };
    QCoro::Task<ProductDetailsRead> _readProductDetails(qint64 itemId) const;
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
    // The same change, telling a refusal from an unreachable back office.
    QCoro::Task<ItemStatusChange> switchItemStatus(
        qint64 itemId, int status, QJsonObject item) const;
    // Fields the row lacks are read from the item's details first; nothing
    // is sent (false) when they cannot be read.
    QCoro::Task<bool> _updateProductStatusForWholeBusiness(
        qint64 itemId, int status, QJsonObject item) const;
    QCoro::Task<ItemStatusChange> _switchWholeBusiness(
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

    // Result maps: "success", and "message" and "data" as each operation gives them;
    // updatePaymentStatus adds "isConnectivityError" true when the back office
    // could not be reached (isConnectivityFailure), and MoneyAct::kOutcomeUnknown
    // when it may have recorded the payment (a time-out, a 2xx that could not
    // be read, a broken exchange).
    QCoro::Task<QVariantMap> updateOrderStatus(
        qint64 orderId, int status, QString reason = QString()) const;
    QCoro::Task<QVariantMap> updatePaymentStatus(QString amount, QList<qint64> orderIds,
        QString paymentMethod, QString paymentStatus, QString transactionNo,
        QJsonArray payments = QJsonArray()) const;
    QCoro::Task<QVariantMap> dispatchOrder(QString courierName, qint64 orderId,
        QString trackingNumber = QString(), QString trackingUrl = QString()) const;
    QCoro::Task<QVariantMap> sendBill(qint64 orderId) const;
    static constexpr qint64 kSplitTimeoutMs = 30000;
    QCoro::Task<QVariantMap> splitOrder(
        QList<qint64> itemIds, qint64 orderId, qint64 timeoutMs = kSplitTimeoutMs) const;

    QCoro::Task<ApiResponse> cancelOrder(QString orderId,
        QString reason = QStringLiteral("Customer wants to cancel entire order")) const;
    QCoro::Task<ApiResponse> changeOrderPaymentMethod(QString orderId, int paymentMethod) const;
    // The key goes as "client_refund_key", one per refund and the same on
    // its retries, so the back office refunds an order once.
    QCoro::Task<ApiResponse> processRefund(QString orderId, QString clientRefundKey = QString()) const;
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

    // --- customers ---
    // Create and update mark an answer that never came or could not be read
    // as a connectivity failure; a refusal never is.
    QCoro::Task<ApiResponse> createCustomer(QVariantMap customer) const;
    // The creation answer as createCustomer() reads it.
    static ApiResponse _createCustomerResponse(const HttpAnswer& answer);
    QCoro::Task<ApiResponse> updateCustomer(qint64 customerId, QVariantMap customer) const;
    QCoro::Task<ApiResponse> deleteCustomer(qint64 customerId) const;
    // The customer list, with the session's token or, without one, the
    // staff session's; nothing is sent without a token.
    QCoro::Task<ApiResponse> fetchUsersList() const;
    // The customer list answer as fetchUsersList() gives it back.
    static ApiResponse _customersListResponse(const HttpAnswer& answer);
    // The staff session's token for fetchUsersList; none when there is no
    // session. Wired by the composition root.
    static void setStaffTokenLookup(std::function<std::optional<QString>()> lookup);
    QCoro::Task<ApiResponse> fetchCustomerDetails(qint64 customerId) const;
    QCoro::Task<ApiResponse> getDefaultCustomer() const;
    // {"success", "message"} (verify: also "data" or "error"); send adds
    // "isConnectivityError" true when no readable answer came.
    QCoro::Task<QVariantMap> sendOtp(QString countryCode, QString phone) const;
    QCoro::Task<QVariantMap> verifyOtp(QString countryCode, QString otp, QString phone) const;
    QCoro::Task<ApiResponse> getCustomerTags() const;
    QCoro::Task<ApiResponse> setCustomerTags(qint64 customerId, QList<qint64> tagIds) const;
    // {"success", "data", "summary", "message"}; success by the answer's "status".
    QCoro::Task<QVariantMap> fetchCustomerDuesSummary(QString fromDate, QString toDate) const;
    // The dues answer as fetchCustomerDuesSummary() gives it back.
    static QVariantMap _customerDuesResponse(const HttpAnswer& answer);
    QCoro::Task<ApiResponse> fetchCustomerLoyaltySummary(qint64 customerId) const;
    QCoro::Task<ApiResponse> fetchCustomerActiveMembership(qint64 customerId) const;
    QCoro::Task<ConsentSend> recordMarketingConsent(QVariantMap record) const;
    // None when the back office did not answer 200 with JSON.
    QCoro::Task<std::optional<MarketingConsentConfig>> getMarketingConsentConfig() const;
    // The known customer of a phone number; none on any failure.
    QCoro::Task<std::optional<QVariantMap>> lookupCaller(QString phone) const;

    // --- customer addresses (ApiResponse data: the saved address's JSON) ---
    QCoro::Task<QList<QJsonObject>> fetchAllCustomerAddresses() const;
    QCoro::Task<CustomerAddressListResponse> fetchCustomerAddresses(qint64 customerId) const;
    QCoro::Task<ApiResponse> createCustomerAddress(
        qint64 customerId, CreateAddressRequest address) const;
    QCoro::Task<ApiResponse> updateCustomerAddress(
        qint64 customerId, qint64 addressId, CreateAddressRequest address) const;
    // The back office's warnings; empty on any failure.
    QCoro::Task<QStringList> validateDeliveryAddress(
        QString address, QString city, QString postcode, QString state) const;
    // {"available", "addresses"} and, when the search is down, "error".
    QCoro::Task<QVariantMap> lookupAddressesByPostcode(QString postcode) const;

    // --- dining tables and bookings ---
    QCoro::Task<DiningResult<TableResponse>> getTableList(qint64 sectionId) const;
    QCoro::Task<DiningResult<DiningSectionResponse>> getDiningSections() const;
    // data: the answer's "data"; message none when refused without one.
    QCoro::Task<DiningResult<QJsonValue>> mergeTables(
        qint64 primaryTableId, QList<qint64> secondaryTableIds) const;
    QCoro::Task<DiningResult<QJsonValue>> unmergeTables(qint64 mergeGroupId) const;
    QCoro::Task<DiningResult<QJsonValue>> swapTables(qint64 tableAId, qint64 tableBId) const;
    // Fail with "HTTP <status>" or the error.
    QCoro::Task<ApiOutcome<QList<AppointmentModel>>> fetchAppointments(
        QString dateFrom, QString dateTo) const;
    QCoro::Task<ApiOutcome<QList<AppointmentModel>>> searchAppointments(QString searchText) const;
    // A bookings answer as both give it back: the readable rows of "data"
    // (another row is skipped and logged), or "HTTP <status>" and the error.
    static ApiOutcome<QList<AppointmentModel>> _bookingsResponse(
        const HttpAnswer& answer, const QString& name);
    QCoro::Task<bool> updateAppointmentStatus(
        qint64 appointmentId, QString status, std::optional<QString> staffNotes) const;

    // --- till (15 s; never marked as connectivity failures) ---
    QCoro::Task<ApiResponse> getTillCurrent() const;
    QCoro::Task<ApiResponse> openTill(double openingBalance, double openingPettyCash,
        std::optional<QString> openingNote, std::optional<qint64> deviceId) const;
    QCoro::Task<ApiResponse> closeTill(double closingBalance, double closingPettyCash,
        std::optional<QString> closingNote, std::optional<QString> discrepancyReason) const;
    QCoro::Task<ApiResponse> addTillPettyCash(
        QString type, double amount, QString reason, std::optional<QString> note) const;

    // --- reports (calendar dates; the sales report sends UTC instants);
    // downloads give the body in fileBytes ---
    QCoro::Task<ApiResponse> fetchEndShiftReport(
        std::optional<QDateTime> fromDate, std::optional<QDateTime> toDate) const;
    QCoro::Task<ApiResponse> fetchItemsReport(
        QDateTime fromDate, std::optional<QString> itemName, QDateTime toDate) const;
    QCoro::Task<ApiResponse> fetchLocationStockReport(
        std::optional<QDateTime> fromDate, std::optional<QDateTime> toDate) const;
    QCoro::Task<ApiResponse> fetchSalesSummaryReport(
        std::optional<QDateTime> fromDate, std::optional<QDateTime> toDate) const;
    QCoro::Task<ApiResponse> fetchCounterSalesReport(std::optional<qint64> employeeId,
        std::optional<QDateTime> fromDate, std::optional<QDateTime> toDate) const;
    QCoro::Task<ApiResponse> fetchSalesReport(std::optional<QDateTime> fromDate,
        std::optional<QString> orderNumber, std::optional<QString> paymentMethod,
        std::optional<QString> paymentStatus, std::optional<QString> orderStatus,
        std::optional<QDateTime> toDate) const;
    // The export files: transfers, which the person's Cancel (when given)
    // ends with "Cancelled".
    QCoro::Task<ApiResponse> exportItemsReportToPdf(QDateTime fromDate, std::optional<QString> itemName,
        QDateTime toDate, TransferCancel* cancel = nullptr) const;
    QCoro::Task<ApiResponse> exportItemsReportToExcel(QDateTime fromDate, std::optional<QString> itemName,
        QDateTime toDate, TransferCancel* cancel = nullptr) const;
    QCoro::Task<ApiResponse> exportSalesSummaryReportToPdf(std::optional<QDateTime> fromDate,
        std::optional<QDateTime> toDate, TransferCancel* cancel = nullptr) const;
    QCoro::Task<ApiResponse> exportSalesSummaryReportToExcel(std::optional<QDateTime> fromDate,
        std::optional<QDateTime> toDate, TransferCancel* cancel = nullptr) const;

    // --- dashboard (a range only with both ends) ---
    using DateRange = std::pair<std::optional<QDateTime>, std::optional<QDateTime>>;
    QCoro::Task<ApiResponse> fetchEnhancedStats(DateRange range = {}) const;
    QCoro::Task<ApiResponse> fetchSalesSummary(DateRange range = {}) const;
    QCoro::Task<ApiResponse> fetchOrderStats(DateRange range = {}) const;
    QCoro::Task<ApiResponse> fetchTotalMenuItems(DateRange range = {}) const;
    QCoro::Task<ApiResponse> fetchTotalSales(DateRange range = {}) const;
    QCoro::Task<ApiResponse> fetchActiveAggregatorOrders(DateRange range = {}) const;
    QCoro::Task<ApiResponse> updateUrbanPiperStoreStatus(qint64 branchId, bool isOpen) const;

    // --- couriers: Shiprocket (but the label) and partner couriers fail
    // with the back office's message ---
    QCoro::Task<ApiOutcome<QJsonObject>> getShiprocketRates(qint64 orderId) const;
    QCoro::Task<ApiOutcome<QJsonObject>> bookShiprocketDelivery(qint64 orderId,
        std::optional<qint64> courierId, QString deliveryType, std::optional<double> freight,
        std::optional<double> confirmedWeightKg = std::nullopt) const;
    QCoro::Task<ApiOutcome<QJsonObject>> cancelShiprocketDelivery(qint64 orderId) const;
    QCoro::Task<ApiOutcome<QJsonObject>> getShiprocketTracking(qint64 orderId) const;
    QCoro::Task<ApiOutcome<QJsonObject>> checkShiprocketRate(
        qint64 branchId, QString deliveryPostcode, double weightKg) const;
    // {"success", "type", "label_url"} or {"success": false, "message"}.
    QCoro::Task<QVariantMap> getShippingLabel(qint64 orderId) const;
    QCoro::Task<ApiOutcome<QJsonObject>> courierDeliveryState(qint64 orderId) const;
    QCoro::Task<ApiOutcome<QJsonObject>> requestCourierQuotes(qint64 orderId) const;
    QCoro::Task<ApiOutcome<QJsonObject>> acceptCourierQuote(qint64 orderId, qint64 quoteId) const;
    QCoro::Task<ApiOutcome<QJsonObject>> bookPartnerCourier(qint64 orderId) const;
    QCoro::Task<ApiOutcome<QJsonObject>> trackCourierDelivery(
        qint64 orderId, std::optional<QString> provider) const;
    QCoro::Task<ApiOutcome<QJsonObject>> cancelCourierDelivery(
        qint64 orderId, std::optional<QString> provider) const;
    QCoro::Task<ApiOutcome<QJsonObject>> _courierDeliveryCall(QByteArray method, qint64 orderId,
        QString suffix, QString failureText, std::optional<QString> provider = std::nullopt) const;

    // --- stock transfers, stock issues, production plans: result maps
    // {"success", "data" or "message"}; challans as raw bytes ---
    QCoro::Task<QVariantMap> getIncomingTransfers(int page, QString statusFilter) const;
    // A transfers page answer as getIncomingTransfers() reads it.
    static QVariantMap _incomingTransfersResponse(const HttpAnswer& answer);
    QCoro::Task<QVariantMap> getIncomingTransferDetail(qint64 transferId) const;
    QCoro::Task<QVariantMap> receiveIncomingTransfer(qint64 transferId, QVariantMap receipt) const;
    QCoro::Task<QVariantMap> rejectIncomingTransfer(qint64 transferId, QString reason) const;
    QCoro::Task<QVariantMap> getStockIssues(qint64 deviceId, int page, QString statusFilter) const;
    // A stock issues page answer as getStockIssues() reads it.
    static QVariantMap _stockIssuesResponse(const HttpAnswer& answer);
    QCoro::Task<QVariantMap> getStockIssueDetail(qint64 issueId) const;
    QCoro::Task<QVariantMap> receiveStockIssue(qint64 issueId, QVariantMap receipt) const;
    QCoro::Task<std::optional<QByteArray>> downloadIncomingTransferDc(qint64 transferId) const;
    QCoro::Task<std::optional<QByteArray>> downloadStockIssueDc(qint64 issueId) const;
    QCoro::Task<QVariantMap> getProductionPlans(
        qint64 branchId, std::optional<QString> status = std::nullopt) const;
    QCoro::Task<QVariantMap> getProductionPlanDetail(qint64 planId) const;
    QCoro::Task<QVariantMap> updateProductionPlanStatus(qint64 planId, QString status) const;
    QCoro::Task<QVariantMap> executeAllProductionPlanItems(qint64 planId, qint64 branchId) const;
    // {"success": true, "kot_print_count"} or {"success": false}.
    QCoro::Task<QVariantMap> recordProductionKotPrint(qint64 planId) const;
    // The recorded print's answer as recordProductionKotPrint() reads it.
    static QVariantMap _productionKotPrintResponse(const HttpAnswer& answer);
};
