// The back office's answers, each read by the reader its call uses once
// the answer has come: the first input byte picks the answer, the second
// its HTTP status, the rest is the body.
#include "ApiService.h"
#include "AppointmentModel.h"
#include "ApprovalRequest.h"
#include "AuthController.h"
#include "BillReprintMap.h"
#include "CartAnalysisResponse.h"
#include "CartController.h"
#include "CartItem.h"
#include "CartPrintFlow.h"
#include "Category.h"
#include "CustomerAddress.h"
#include "CustomerDetailRows.h"
#include "CustomerDues.h"
#include "ConnectivityErrors.h"
#include "CustomizationSheetController.h"
#include "DiningOrderResponse.h"
#include "DraftOrderLoader.h"
#include "CustomersController.h"
#include "FuzzSupport.h"
#include "IncomingTransfersController.h"
#include "ItemRows.h"
#include "ItemModel.h"
#include "InventoryRecords.h"
#include "KotPrintMap.h"
#include "LoginController.h"
#include "LoginUser.h"
#include "MarketingConsentConfig.h"
#include "Offer.h"
#include "OrderCalls.h"
#include "OrderDetails.h"
#include "OrderItemRows.h"
#include "OrderPaymentRows.h"
#include "OrderPricingRows.h"
#include "OrderListResponse.h"
#include "OrderResponse.h"
#include "OrderRowLook.h"
#include "OrderSuccessController.h"
#include "OrderType.h"
#include "OrderedJson.h"
#include "OrdersController.h"
#include "OutletMenuWindow.h"
#include "PagedPull.h"
#include "PendingCustomer.h"
#include "Preferences.h"
#include "PriceByChoice.h"
#include "Product.h"
#include "ProductPageScan.h"
#include "ProductPull.h"
#include "ProductionPlan.h"
#include "ProductionPlanController.h"
#include "QrTable.h"
#include "ReturnOrderSummary.h"
#include "SaleReturnResult.h"
#include "SeatedGuest.h"
#include "SpecialGroupsService.h"
#include "StoredProduct.h"
#include "SpecialGroupsSnapshot.h"
#include "StockIssuesController.h"
#include "SubCategoryCache.h"
#include "TableModel.h"
#include "UserList.h"
#include "UserModel.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>
#include <functional>
#include <exception>

namespace {
enum Answer {
    OrderDetailsAnswer,
    OrderListAnswer,
    ProductPage,
    CategoryList,
    OfferList,
    CustomerList,
    TableList,
    DiningSections,
    LoginAnswer,
    EmployeeList,
    Bookings,
    CustomerDues,
    OutletMenus,
    Payment,
    BranchDetails,
    Returns,
    CreatedCustomer,
    InventoryItems,
    IncomingTransfers,
    StockIssues,
    ProductionKotPrint,
    PlacedOrder,
    ChangedOrder,
    DraftUpdate,
    Approval,
    CartAnalysis,
    CustomerAddresses,
    SpecialGroups,
    StrictOrders,
    SavedAddress,
    FloorRecords,
    PopularItems,
    StoredOffers,
    MarketingConsent,
    RefusedReply,
    PeopleRows,
    ProductionPlans,
    ManagedItems,
    AnswerCount
};

constexpr int kStatuses[] = { 200, 201, 400, 401, 403, 404, 422, 500 };

using namespace OrderCalls;

void orderDetails(const HttpAnswer& answer)
{
    const auto details = readData<OrderDetailsResponse>(answer, &OrderDetailsResponse::read, true);
    // The same order as a bill reprint maps it and a held draft loads it.
    if (details && details->data) {
        (void)BillReprintMap::build(*details->data, {});
        (void)DraftOrderInput::fromDetails(*details->data);
        // The order details page's item, pricing and payment rows.
        const OrderDetails& order = *details->data;
        (void)OrderItemRows::itemRows(order);
        (void)OrderPricingRows::pricingRows(order, QStringLiteral("$"));
        (void)OrderPricingRows::aggregatorChargeRows(order.aggregatorCharges);
        (void)OrderPricingRows::totalRows(order);
        (void)OrderPricingRows::preOrderPanel(order);
        (void)OrderPaymentRows::card(order, QStringLiteral("$"));
        (void)OrderPaymentRows::splitTotal(order);
        // Its charges as the cart takes them when the order is loaded.
        (void)CartController::parseCurrency(order.packagingChargeCurrencyPrice);
        (void)CartController::parseCurrency(order.deliveryChargeCurrencyPrice);
    }
    // The same answer as the print flow takes it for a KOT.
    if (answer.status != 200)
        return;
    const auto data = readData<QJsonObject>(answer, [](const QJsonObject& d) { return d; });
    if (!data)
        return;
    const QVariantMap printable = CartPrintFlow::printableOrder(*data);
    const QVariantMap map = KotPrintMap::fromOrderData(printable, KotMapContext(), true);
    for (const QVariant& item : map.value(QStringLiteral("order_items")).toList())
        (void)OrderSuccessController::kotItemId(item.toMap());
    // A KOT of a line added to the loaded order takes the order's own parts.
    CartItem added;
    added.id = QStringLiteral("1");
    added.name = QStringLiteral("Tea");
    added.flatPrice = QStringLiteral("2.00");
    (void)KotPrintMap::fromCartLines(
        { KotPrintMap::itemToOrderItemMap(added) }, printable, KotMapContext());
}

void orderList(const HttpAnswer& answer)
{
    const auto list = readData<OrderListResponse>(answer, &OrderListResponse::read, true);
    // The same answer as a customer's orders and dues read it.
    ApiOutcome<OrderListResponse> customerOrders = list;
    QList<Order> customerRows;
    (void)readCustomerDetailRows(customerOrders, 100, customerRows);
    if (!list)
        return;
    // Each row's date as the list shows it, its type as a table's update
    // switches the service to it, and the row as a held draft opens from it.
    for (const Order& order : OrdersController::readRows(list->rows)) {
        (void)OrderRowLook::dateCellLines(order.orderDatetime);
        if (order.orderType)
            (void)OrderType::fromValue(*order.orderType).serviceKey();
        (void)DraftOrderInput::fromRow(order);
    }
}

bool sameValue(const QJsonValue& a, const QJsonValue& b)
{
    return a.type() == b.type() && a == b;
}

bool sameProducts(const ApiOutcome<QList<Product>>& a, const ApiOutcome<QList<Product>>& b)
{
    if (bool(a) != bool(b) || a.message != b.message)
        return false;
    if (!a)
        return true;
    if (a->size() != b->size())
        return false;
    for (qsizetype i = 0; i < a->size(); ++i)
        if (a->at(i).id != b->at(i).id || a->at(i).name != b->at(i).name)
            return false;
    return true;
}

// A page the pull scans must read as Qt's decode reads it: the same rows,
// ids, last page and products. Anything else would break the abort here.
void productPage(const HttpAnswer& answer)
{
    const Decoded d = decode(answer);
    const auto scan = ProductPageScan::scan(answer.body);
    ProductPull scanned;
    const auto added = scanned.addBody(answer.body);
    if (bool(scan) != bool(added))
        std::abort();
    if (scan) {
        if (!d.object || !d.object->value(QLatin1String("data")).isArray())
            std::abort();
        const QJsonArray rows = d.object->value(QLatin1String("data")).toArray();
        if (rows.size() != scan->ids.size() || added->rows != rows.size()
            || !sameValue(PagedPull::lastPage(*d.object), scan->lastPage))
            std::abort();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const auto& id = scan->ids.at(i);
            if (rows.at(i).isObject() != bool(id)
                || (id && !sameValue(rows.at(i).toObject().value(QLatin1String("id")), *id)))
                std::abort();
        }
    }
    if (!d.object)
        return;
    ApiOutcome<QList<Product>> failure;
    const auto rows = PagedPull::dataRows(*d.object, failure);
    if (!rows)
        return;
    ProductPull pull;
    const int fresh = pull.addPage(*rows);
    (void)PagedPull::lastPageReached(*d.object, 1);
    const auto products = pull.products();
    if (added && (added->fresh != fresh || !sameProducts(scanned.products(), products)))
        std::abort();
    if (!products)
        return;
    // Each product's "from" and flat price as the cart reads them, as its
    // customisation sheet reads its groups when opened, and the cart lines
    // an add makes of it: the plain line at its price, the line of the
    // sheet's first choices (its weight variant's price read from the
    // product) and that line's KOT item.
    for (const Product& product : *products) {
        (void)PriceByChoice::fromPrice(product);
        (void)CartController::readPrice(product.flatPrice);
        CustomizationSheetController sheet(product, SheetPricing {});
        (void)sheet.missingChoices();
        (void)CartItem::fromProduct(product, product.getEffectivePrice(std::nullopt, std::nullopt));
        const QJsonObject chosen = sheet.customizations();
        (void)CartController::getWeightVariantPrice(product, chosen);
        const CartItem line = CartItem::fromProductWithCustomizations(
            product, chosen, CartItem::moneyText(sheet.totalPrice()));
        (void)KotPrintMap::itemToOrderItemMap(line);
    }
}

// The sub-category cache over a store that cannot be written: the rows are
// read as the terminal reads them, nothing goes to disk.
SubCategoryCache& subCategories()
{
    static Preferences store(QStringLiteral("/dev/null/fuzz/preferences.json"));
    // Its writes made at once: nothing is left posted to a loop that never runs.
    static const bool inline_ = [] {
        store.setWriteRunner([](std::function<void()> job) { job(); });
        return true;
    }();
    (void)inline_;
    static SubCategoryCache cache(&store);
    return cache;
}

void categoryList(const HttpAnswer& answer)
{
    const Decoded d = decode(answer);
    if (!d.object)
        return;
    ApiOutcome<QList<Category>> failure;
    const auto rows = PagedPull::dataRows(*d.object, failure);
    if (!rows)
        return;
    (void)ApiService::_readCategoryRows(*rows);
    subCategories().updateFromCategoriesJson(*rows);
}

void offerList(const HttpAnswer& answer)
{
    const Decoded d = decode(answer);
    if (!d.object)
        return;
    const QJsonValue data = d.object->value(QLatin1String("data"));
    if (!data.isArray())
        return;
    for (const QJsonValue& serverOffer : data.toArray()) {
        QString error;
        (void)ApiService::_offerFromServerJson(serverOffer, &error);
    }
}

void customerList(const HttpAnswer& answer)
{
    const ApiResponse response = ApiService::_customersListResponse(answer);
    if (!response.success || !response.data)
        return;
    try {
        (void)CustomersController::readCustomerList(*response.data);
    } catch (const std::exception&) {
        // the list refuses the load
    }
}

template <class T> void floorAnswer(const HttpAnswer& answer)
{
    const Decoded d = decode(answer);
    if (!d.object || JsonKinds::isNull(d.object->value(QLatin1String("data"))))
        return;
    QString error;
    (void)T::fromJson(*d.object, &error);
}

void login(const HttpAnswer& answer)
{
    const ApiResponse response = ApiService::_loginResponse(answer);
    if (!response.success)
        return;
    try {
        const auto user
            = LoginController::loginUserMap(response.data.value_or(QJsonValue()).toObject());
        if (user) {
            QString error;
            if (const auto read = LoginUser::fromJson(*user, &error))
                (void)LoginUser::fromJson(read->toJson());
            (void)AuthController::tenantOf(*user);
            // The credential kept for the offline login, and the offline
            // list it then joins.
            CachedEmployeeCredential credential;
            credential.employeeId = 1;
            (void)LoginController::answerIsFor(*user, credential.employeeId);
            credential.branchId = LoginController::answerBranch(*user).value_or(1);
            credential.userDataJson
                = QString::fromUtf8(QJsonDocument(*user).toJson(QJsonDocument::Compact));
            (void)LoginController::offlineEmployees({ credential }, {});
        }
    } catch (const std::exception&) {
        // the login is refused
    }
}

void employees(const HttpAnswer& answer)
{
    const ApiResponse response = ApiService::_employeesResponse(answer);
    if (!response.success)
        return;
    for (const UserModel& user :
        LoginController::readEmployees(response.data.value_or(QJsonValue()).toArray()))
        (void)user.toVariantMap();
    // The roster as the store keeps it for the offline list: what is on
    // disk need not be what this answer let through.
    try {
        (void)LoginController::offlineEmployees(
            {}, response.data.value_or(QJsonValue()).toArray().toVariantList());
    } catch (const std::exception&) {
        // no offline list
    }
}

void bookings(const HttpAnswer& answer)
{
    const auto rows = ApiService::_bookingsResponse(answer, QStringLiteral("fetchAppointments"));
    if (!rows)
        return;
    // The floor plan reads a booking again from the map it was handed.
    // The floor plan reads a booking again from the map it was handed; the
    // table seats its guest, the customer list takes its customer.
    for (const AppointmentModel& booking : *rows) {
        (void)AppointmentModel::fromJson(booking.toJson());
        (void)SeatedGuest::fromBooking(booking);
        if (booking.customer)
            (void)Customer::fromBooking(*booking.customer);
    }
}

void customerDues(const HttpAnswer& answer)
{
    const QVariantMap read = ApiService::_customerDuesResponse(answer);
    if (!read.value(QStringLiteral("success")).toBool())
        return;
    try {
        (void)CustomerDuesAnswer::read(read);
    } catch (const JsonKindError&) {
        // the dues come from the cache instead
    }
}

void outletMenus(const HttpAnswer& answer)
{
    const auto windows = ApiService::_outletMenusResponse(answer);
    if (!windows)
        return;
    // The menu keeps the windows and reads them back from its cache.
    for (const OutletMenuWindow& window : *windows) {
        (void)OutletMenuWindow::fromJson(window.toJson());
        if (window.startTime)
            (void)OutletMenuWindow::parseTime(*window.startTime);
        if (window.endTime)
            (void)OutletMenuWindow::parseTime(*window.endTime);
    }
}

void payment(const HttpAnswer& answer)
{
    (void)ApiService::_paymentResponse(answer);
}

void branchDetails(const HttpAnswer& answer)
{
    if (const auto branch = ApiService::_branchDetailsResponse(answer))
        (void)BranchModel::fromJson(branch->toJson());
}

// A return lookup's bill, or a return's result: the same reading of "data".
void returns(const HttpAnswer& answer)
{
    const ApiResponse response = ApiService::_returnResponse(answer);
    if (!response.success || !response.data || !response.data->isObject())
        return;
    QString error;
    if (const auto summary = ReturnOrderSummary::fromJson(response.data->toObject(), &error))
        (void)ReturnOrderSummary::fromJson(summary->toJson());
    (void)SaleReturnResult::fromJson(response.data->toObject(), &error);
}

void createdCustomer(const HttpAnswer& answer)
{
    const ApiResponse created = ApiService::_createCustomerResponse(answer);
    if (created.success)
        (void)SeatedGuest::createdCustomerId(created);
}

void inventoryItems(const HttpAnswer& answer)
{
    const ApiResponse response = ApiService::_inventoryItemsResponse(answer);
    if (!response.success || !response.data || !response.data->isObject())
        return;
    try {
        (void)InventoryResponse::fromJson(response.data->toObject());
    } catch (const std::exception&) {
        // the list stays as it was
    }
}

template <class Page> void stockPage(const QVariantMap& answer, Page (*read)(const QVariantMap&))
{
    if (!answer.value(QStringLiteral("success")).toBool())
        return;
    try {
        (void)read(answer);
    } catch (const std::exception&) {
        // the list stays as it was
    }
}

void productionKotPrint(const HttpAnswer& answer)
{
    (void)ProductionPlanController::serverKotPrintCount(
        ApiService::_productionKotPrintResponse(answer));
}

// A placed order, as the sale and the queued order's push read it: the id
// and serial number the push then keeps.
void placedOrder(const HttpAnswer& answer)
{
    if (!answer.statusIn({ 200, 201 }))
        return;
    const auto placed = readData<DiningOrderResponse>(answer, &DiningOrderResponse::read);
    if (placed)
        (void)DiningOrderResponse::fromJson(placed->toJson());
}

// Lines added to a running order, or a draft's update.
void changedOrder(const HttpAnswer& answer, OrderResponse (*reader)(const QJsonObject&))
{
    if (answer.statusIn({ 200, 201 }))
        (void)readData<OrderResponse>(answer, reader);
}

// A manager approval's answer: the map the call hands the screen, then the
// request read from its "data".
void approval(const HttpAnswer& answer)
{
    const QJsonObject raw
        = QJsonObject::fromVariantMap(approvalAnswer(answer, QStringLiteral("requestCancellationApproval")));
    const QJsonValue data = raw.value(QLatin1String("data"));
    if (raw.value(QLatin1String("success")) != QJsonValue(true) || !data.isObject())
        return;
    QString error;
    if (const auto request = ApprovalRequest::fromJson(data.toObject(), &error))
        (void)ApprovalRequest::fromJson(request->toJson());
}

void cartAnalysis(const HttpAnswer& answer)
{
    if (answer.status != 200)
        return;
    const auto object = answer.jsonObject();
    if (!object)
        return;
    QString why;
    (void)CartAnalysisResponse::fromJson(*object, &why);
}

// The sync's pull of every saved address.
void customerAddresses(const HttpAnswer& answer)
{
    const Decoded d = decode(answer);
    if (!d.object)
        return;
    QString error;
    if (const auto list = CustomerAddressListResponse::fromJson(*d.object, &error))
        for (const CustomerAddress& address : list->data)
            (void)CustomerAddress::fromJson(address.toJson());
}

// The sync's pull of the special groups, as it stores them.
void specialGroups(const HttpAnswer& answer)
{
    if (answer.status != 200)
        return;
    const auto object = answer.jsonObject();
    if (!object || !object->value(QLatin1String("data")).isArray())
        return;
    QVariantMap document = object->toVariantMap();
    document.insert(QStringLiteral("branch_id"), 12);
    // The kept snapshot as the menu's evaluation reads its groups.
    if (const auto snapshot
        = SpecialGroupsSnapshot::tryFromJson(document, 12, QDateTime(QDate(2026, 3, 4), QTime(12, 0))))
        (void)SpecialGroupsService::parseAll(*snapshot);
}

// The optional-returning readers of orders, as the cancellation, approval and
// pre-order flows take them: the answer whole, and its "data" map.
void strictOrders(const HttpAnswer& answer)
{
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    if (!document.isObject())
        return;
    const QJsonObject whole = document.object();
    const QJsonObject data = whole.value(QLatin1String("data")).toObject();
    QString error;
    (void)OrderDetailsResponse::fromJson(whole, &error);
    (void)OrderDetails::fromJson(data, &error);
    (void)OrderListResponse::fromJson(whole, &error);
    (void)OrderResponse::fromJson(data, &error);
    (void)OrderResponse::fromDraftUpdateJson(data, &error);
}

// A created or updated address: the answer's "data" address.
void savedAddress(const HttpAnswer& answer)
{
    const Decoded d = decode(answer);
    if (!d.object)
        return;
    QString error;
    (void)CustomerAddressResponse::fromJson(*d.object, &error);
    (void)CustomerAddress::fromJson(d.object->value(QLatin1String("data")).toObject(), &error);
}

// The rows of a body that is a list, or of the list under its "data".
QJsonArray listedRows(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return document.object().value(QLatin1String("data")).toArray();
    return document.array();
}

// Each row of a floor as the dining sections, the table cards and the QR
// table screen read it.
void floorRecords(const HttpAnswer& answer)
{
    QString error;
    for (const QJsonValue& row : listedRows(answer.body)) {
        const QJsonObject object = row.toObject();
        (void)DiningSection::fromJson(object, &error);
        if (const auto table = TableModel::fromJson(object, &error))
            (void)TableModel::fromJson(table->toJson(), &error);
        if (const auto qr = QrTable::TableModel::fromJson(object, &error))
            (void)QJsonDocument::fromJson(qr->toJsonText());
    }
}

// The popular items, one item per row.
void popularItems(const HttpAnswer& answer)
{
    const Decoded d = decode(answer);
    if (!d.object)
        return;
    const QJsonValue rows = d.object->value(QLatin1String("data"));
    QString error;
    for (const QJsonValue& row : rows.toArray())
        (void)ItemModel::fromJson(row.toObject(), &error);
}

// Offers as the database hands back its rows: a row as given, and an
// offer of the answer as the database writes it and reads it back.
void storedOffers(const HttpAnswer& answer)
{
    QString error;
    for (const QJsonValue& row : listedRows(answer.body)) {
        (void)Offer::fromDatabase(row.toObject().toVariantMap(), &error);
        if (const auto offer = Offer::fromJson(row.toObject()))
            (void)Offer::fromDatabase(offer->toDatabase(), &error);
    }
}

// A refused reply: its network error (from the first part's length), its
// text and the host it went to.
void refusedReply(const HttpAnswer& answer)
{
    const QList<QByteArray> parts = Fuzz::split(answer.body, 3);
    const auto code = QNetworkReply::NetworkError(parts.value(0).size() % 500);
    (void)RequestError::fromReply(
        code, QString::fromUtf8(parts.value(1)), QString::fromUtf8(parts.value(2)));
}

// The People table's rows, each row as a customer record, and the same rows
// as the offline queue gives its pending customers back.
void peopleRows(const HttpAnswer& answer)
{
    const Decoded d = decode(answer);
    if (!d.object)
        return;
    QString error;
    for (const QJsonValue& row : d.object->value(QLatin1String("data")).toArray()) {
        const QJsonObject object = row.toObject();
        try {
            if (const auto person = UserList::fromJson(object, &error))
                (void)person->copyWithTags(person->tags);
            (void)Customer::fromJson(object, &error);
            const QVariantMap entry = object.toVariantMap();
            (void)UserList::fromPendingEntry(entry);
            (void)PendingCustomer::fromEntry(entry);
        } catch (const std::exception&) {
            // the row is skipped
        }
    }
}

// The production plans list: "data" as a list, or a page with its "data".
void productionPlans(const HttpAnswer& answer)
{
    const Decoded d = decode(answer);
    if (!d.object)
        return;
    QJsonValue rows = d.object->value(QLatin1String("data"));
    if (rows.isObject())
        rows = rows.toObject().value(QLatin1String("data"));
    try {
        for (const QJsonValue& row : rows.toArray())
            (void)ProductionPlan::fromJson(row.toObject());
    } catch (const std::exception&) {
        // the list stays as it was
    }
}

// The items screen's rows: the back office's inactive item records with an
// outlet price, and the same records as the catalogue keeps them.
void managedItems(const HttpAnswer& answer)
{
    if (answer.status != 200)
        return;
    const Decoded d = decode(answer);
    if (!d.object)
        return;
    for (const QJsonValue& value : d.object->value(QLatin1String("data")).toArray()) {
        const QJsonObject record = value.toObject();
        (void)ItemRows::withOutletPrice(ItemRows::fromBackOffice(record, true), { { 7, 2.5 } });
        QString error;
        if (const auto stored = StoredProduct::fromDatabase(record.toVariantMap(), &error))
            (void)ItemRows::fromStored(*stored);
    }
}

// Records and payloads are written by our own writer: whatever an answer
// holds, its members must come out as Qt writes them.
void writtenAsQtWrites(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    QByteArray ours;
    if (document.isObject()) {
        ours = OrderedJson::write(document.object(), {});
    } else if (document.isArray()) {
        QList<QByteArray> elements;
        for (const QJsonValue& element : document.array())
            elements.append(OrderedJson::compact(element));
        ours = OrderedJson::array(elements);
    } else {
        return;
    }
    if (ours != document.toJson(QJsonDocument::Compact))
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    HttpAnswer answer;
    answer.status = kStatuses[data[1] % std::size(kStatuses)];
    answer.body = QByteArray(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    writtenAsQtWrites(answer.body);
    switch (data[0] % AnswerCount) {
    case OrderDetailsAnswer:
        orderDetails(answer);
        break;
    case OrderListAnswer:
        orderList(answer);
        break;
    case ProductPage:
        productPage(answer);
        break;
    case CategoryList:
        categoryList(answer);
        break;
    case OfferList:
        offerList(answer);
        break;
    case CustomerList:
        customerList(answer);
        break;
    case TableList:
        floorAnswer<TableResponse>(answer);
        break;
    case DiningSections:
        floorAnswer<DiningSectionResponse>(answer);
        break;
    case LoginAnswer:
        login(answer);
        break;
    case EmployeeList:
        employees(answer);
        break;
    case Bookings:
        bookings(answer);
        break;
    case CustomerDues:
        customerDues(answer);
        break;
    case OutletMenus:
        outletMenus(answer);
        break;
    case Payment:
        payment(answer);
        break;
    case BranchDetails:
        branchDetails(answer);
        break;
    case Returns:
        returns(answer);
        break;
    case CreatedCustomer:
        createdCustomer(answer);
        break;
    case InventoryItems:
        inventoryItems(answer);
        break;
    case IncomingTransfers:
        stockPage(ApiService::_incomingTransfersResponse(answer),
            &IncomingTransfersController::readTransferPage);
        break;
    case StockIssues:
        stockPage(ApiService::_stockIssuesResponse(answer), &StockIssuesController::readIssuePage);
        break;
    case ProductionKotPrint:
        productionKotPrint(answer);
        break;
    case PlacedOrder:
        placedOrder(answer);
        break;
    case ChangedOrder:
        changedOrder(answer, &OrderResponse::read);
        break;
    case DraftUpdate:
        changedOrder(answer, &OrderResponse::readDraftUpdate);
        break;
    case Approval:
        approval(answer);
        break;
    case CartAnalysis:
        cartAnalysis(answer);
        break;
    case CustomerAddresses:
        customerAddresses(answer);
        break;
    case SpecialGroups:
        specialGroups(answer);
        break;
    case StrictOrders:
        strictOrders(answer);
        break;
    case SavedAddress:
        savedAddress(answer);
        break;
    case FloorRecords:
        floorRecords(answer);
        break;
    case PopularItems:
        popularItems(answer);
        break;
    case StoredOffers:
        storedOffers(answer);
        break;
    case MarketingConsent:
        (void)MarketingConsentConfig::fromResponse(QJsonDocument::fromJson(answer.body).object());
        break;
    case RefusedReply:
        refusedReply(answer);
        break;
    case PeopleRows:
        peopleRows(answer);
        break;
    case ProductionPlans:
        productionPlans(answer);
        break;
    case ManagedItems:
        managedItems(answer);
        break;
    }
    return 0;
}
