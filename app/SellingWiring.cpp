/*
 * Joins the selling screen to the terminal's shared objects. sellingScreenProperties builds the
 * route's controller over one permanent TerminalSellingServices, which forwards the screen's
 * questions and actions to the cart, payment, pre-order, printer and stock objects in the service
 * registry. Those are looked up at the time of a call and may be absent, so the code tests for
 * null and falls back to a default answer. Changes come back as the signals connected in its
 * constructor. Dialog controllers are made on request and handed to QML, and the sweet box dialogs
 * share one static source.
 */
#include "SellingWiring.h"

#include "ApiService.h"
#include "AppNavigator.h"
#include "AppSnackbar.h"
#include "CartActionsController.h"
#include "CartActionsWiring.h"
#include "CartController.h"
#include "CartPanelWiring.h"
#include "CartPeers.h"
#include "Clock.h"
#include "ComboSelectionController.h"
#include "CustomizationSheetController.h"
#include "DatabaseService.h"
#include "DeliveryCustomers.h"
#include "FloorSheets.h"
#include "ItemAvailabilityCheck.h"
#include "MenuViewModel.h"
#include "PaymentController.h"
#include "PreOrderController.h"
#include "ReturnController.h"
#include "ReturnsRoutes.h"
#include "Preferences.h"
#include "PriceByChoice.h"
#include "PrinterProvider.h"
#include "ProductDetails.h"
#include "ProductsAreaSettings.h"
#include "PosSettingsWiring.h"
#include "ReceiptFields.h"
#include "SellingScreenController.h"
#include "SellingServices.h"
#include "ScaleRoutes.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "StoreInfoManager.h"
#include "SweetBoxComposerController.h"
#include "CatalogueStore.h"
#include "UnitConverter.h"

#include <QDebug>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

// In a static build a QML plugin must be referenced from the program; without these lines the
// linker can drop it and importing its module fails at run time.
Q_IMPORT_QML_PLUGIN(Brelvo_MenuPlugin)
Q_IMPORT_QML_PLUGIN(Brelvo_CustomisePlugin)

namespace {

CartController* cart()
{
    return registry().find<CartController>();
}

PaymentController* paymentController()
{
    return registry().find<PaymentController>();
}

// The composer's catalogue is the local store's; its box goes to the cart.
class StoreSweetBoxSource : public SweetBoxSource {
public:
    // Finds the registered catalogue or makes one over the local database; null if there is no
    // database either. It is put without the permanent option, so fetch it through here instead of
    // keeping the pointer.
    static CatalogueStore* store()
    {
        if (auto* found = registry().find<CatalogueStore>())
            return found;
        auto* db = registry().find<DatabaseService>();
        return db ? registry().put<CatalogueStore>(new CatalogueStore(db)) : nullptr;
    }
    // No value covers three cases alike: no store, a failed read, and a read that found no
    // placeholder.
    QCoro::Task<std::optional<qint64>> openItemId() override
    {
        auto* s = store();
        if (!s)
            co_return std::nullopt;
        const auto row = s->getOpenItemPlaceholder();
        if (!row || !row.value)
            co_return std::nullopt;
        co_return row.value->id;
    }
    // Without a store the answer is an empty list, while a failed read gives no value. products()
    // follows the same rule, so keep the two cases apart in both.
    QCoro::Task<std::optional<QList<SweetBoxCategory>>> storedCategories() override
    {
        auto* s = store();
        if (!s)
            co_return QList<SweetBoxCategory>();
        const auto rows = s->getCategories();
        if (!rows)
            co_return std::nullopt;
        QList<SweetBoxCategory> out;
        for (const StoredCategory& c : rows.value)
            out.append({ c.id, c.name });
        co_return out;
    }
    // Reads the categories the menu holds in memory, not the stored ones; without a registered
    // menu the list is empty.
    QList<std::pair<QString, QString>> menuCategories() const override
    {
        QList<std::pair<QString, QString>> out;
        if (registry().isRegistered<MenuViewModel>()) {
            for (const Category& c : registry().find<MenuViewModel>()->categories())
                out.append({ c.id, c.name });
        }
        return out;
    }
    QCoro::Task<std::optional<QList<SweetBoxProduct>>> products(std::optional<qint64> category) override
    {
        auto* s = store();
        if (!s)
            co_return QList<SweetBoxProduct>();
        const auto rows = s->getProducts(category);
        if (!rows)
            co_return std::nullopt;
        QList<SweetBoxProduct> out;
        // The values are positional: their order must match what SweetBoxProduct expects, or a
        // flag lands in the wrong member.
        for (const StoredProduct& p : rows.value)
            out.append({ p.id, p.name, p.basePrice, p.isWeightBased, p.weightUnit, p.isOpenItemPlaceholder });
        co_return out;
    }
    void removeFromCart(const QString& id, const QJsonObject& map) override
    {
        if (auto* c = cart())
            c->removeFromCart(id, map);
    }
    void addSweetBoxToCart(const CartItem& line) override
    {
        if (auto* c = cart())
            c->addSweetBoxToCart(line);
    }
};

// One source serves the composers and lives until the program ends, so a composer must not delete
// it. The class adds no state of its own, which lets several dialogs share it.
StoreSweetBoxSource* sweetBoxSource()
{
    static StoreSweetBoxSource source;
    return &source;
}

// Handed to QML, which drops it when the dialog goes.
template <typename T>
T* forQml(T* object)
{
    // The engine may delete a parentless object once QML no longer refers to it, so C++ must not
    // keep a plain pointer to it after this.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::JavaScriptOwnership);
    return object;
}

class TerminalSellingServices : public SellingServices {
public:
    // Connects once, to the objects registered at this moment. services() makes this object on
    // first use, so the cart and the service selection have to be registered before that for their
    // changes to reach the screen.
    TerminalSellingServices()
    {
        if (auto* c = cart())
            connect(c, &CartController::cartChanged, this, &SellingServices::cartChanged);
        if (auto* selection = registry().find<ServiceSelectionController>())
            connect(selection, &ServiceSelectionController::changed, this,
                &SellingServices::orderTypeChanged);
        connect(&StockVersion::instance(), &StockVersion::changed, this,
            &SellingServices::stockChanged);
    }

    int cartLineCount() const override { return cart() ? cart()->lineCount() : 0; }
    double cartQuantity(const QString& id) const override
    {
        return cart() ? cart()->getItemQuantity(id) : 0.0;
    }
    void addToCart(const Product& product) override
    {
        if (auto* c = cart())
            c->addToCart(product);
    }
    void addWithCustomizations(
        const Product& product, const QJsonObject& map, const QString& price) override
    {
        if (auto* c = cart())
            c->addToCartWithCustomizations(product, map, price);
    }
    void removeOne(const QString& id) override
    {
        if (auto* c = cart())
            c->removeFromCart(id);
    }
    // Takes the lines in cart order and skips plain ones: if a plain line of an item is followed
    // by one of the same item with an extra, the second is returned. An empty variations array, or
    // a value that is not an array, counts as no variation.
    std::optional<std::pair<QJsonObject, QString>> firstCustomisedLine(
        const QString& id) const override
    {
        const auto* c = cart();
        if (!c)
            return std::nullopt;
        for (const CartItem& line : c->items()) {
            if (line.id != id)
                continue;
            const QJsonValue variations = line.customizations.value(QStringLiteral("variations"));
            if ((variations.isArray() && !variations.toArray().isEmpty()) || !line.extras.isEmpty()
                || !line.addons.isEmpty())
                return std::make_pair(line.customizations, line.flatPrice);
        }
        return std::nullopt;
    }
    QCoro::Task<> clearCart() override
    {
        if (auto* c = cart())
            co_await c->clearCart();
    }
    QCoro::Task<> resetTable() override
    {
        if (auto* table = registry().find<CartTableBinding>())
            co_await table->resetAll();
    }
    QCoro::Task<> syncTable() override
    {
        if (auto* c = cart())
            co_await c->setTableInfo();
    }
    double grandTotal() const override { return cart() ? cart()->grandTotalWithOffers() : 0.0; }
    double subtotal() const override { return cart() ? cart()->subtotal() : 0.0; }
    double totalTax() const override { return cart() ? cart()->totalTax() : 0.0; }

    // The selection's DINE_IN becomes DINEIN here and other types pass unchanged, so callers must
    // compare with DINEIN. Without a selection the type is TAKEAWAY.
    QString orderType() const override
    {
        const auto* selection = registry().find<ServiceSelectionController>();
        const QString type = selection ? selection->orderType() : QStringLiteral("TAKEAWAY");
        return type == QLatin1String("DINE_IN") ? QStringLiteral("DINEIN") : type;
    }
    // A floor value of "3" gives 3, and text that is no whole number gives no value. ok stays
    // false without a binding, so the placeholder 0 is not taken for a section.
    std::optional<int> sectionId() const override
    {
        const auto* table = registry().find<CartTableBinding>();
        bool ok = false;
        const int id = table ? table->floorValue().toInt(&ok) : 0;
        return ok ? std::optional<int>(id) : std::nullopt;
    }
    QString deliveryAddress() const override
    {
        const auto* selection = registry().find<ServiceSelectionController>();
        return selection ? selection->deliveryAddress().value_or(QString()) : QString();
    }
    QCoro::Task<bool> ensureTableSelected() override { return TablePicker::ensureTableSelected(); }

    std::optional<double> choiceFromPrice(const Product& product, double base) const override
    {
        return PriceByChoice::fromPrice(product, base);
    }
    bool choiceUnavailable(const Product& product, double base) const override
    {
        return PriceByChoice::choiceListUnavailable(product, base);
    }

    bool paymentRunning() const override { return paymentController() && paymentController()->paymentRunning(); }
    // Answers from the cards the cart actions hold now, recognising the card by its key and not by
    // a visible title.
    bool dueShown() const override
    {
        auto* actions = CartActionsWiring::actionsController();
        if (!actions)
            return false;
        for (const QVariant& card : actions->cards()) {
            if (card.toMap().value(QStringLiteral("key")).toString() == QLatin1String("due"))
                return true;
        }
        return false;
    }
    QCoro::Task<bool> payConfirmedSplitIfAny() override
    {
        auto* p = paymentController();
        if (!p)
            co_return false;
        const bool paid = co_await p->payConfirmedSplitIfAny();
        co_return paid;
    }
    // A kind other than cash, card and due falls through to initiatePayment, so a new value of
    // Payment ends up there until it gets its own branch.
    QCoro::Task<> pay(Payment kind) override
    {
        auto* p = paymentController();
        if (!p)
            co_return;
        if (kind == Payment::Cash)
            co_await p->handleCashPayment();
        else if (kind == Payment::Card)
            co_await p->handleCardPayment();
        else if (kind == Payment::Due)
            co_await p->handleDueBill();
        else
            co_await p->initiatePayment();
    }
    // The payment flow reports its own failures; with no notice of its own
    // a false answer means there was nothing new for the kitchen.
    QCoro::Task<std::pair<KotFire, QString>> fireKot() override
    {
        auto* p = paymentController();
        if (!p)
            co_return std::make_pair(KotFire::Failed,
                QStringLiteral("KOT Service not available. Please restart the app."));
        // The serial has to be read before the co_await, as a notice shown during the call changes
        // it. With 12 before, a false answer and 13 after gives Failed; still 12 gives NothingNew.
        const int before = AppSnackbar::instance().serial();
        const bool fired = co_await p->handleFireKOT();
        if (fired)
            co_return std::make_pair(KotFire::Fired, QString());
        const bool reported = AppSnackbar::instance().serial() != before;
        co_return std::make_pair(reported ? KotFire::Failed : KotFire::NothingNew, QString());
    }
    QCoro::Task<> holdOrder(bool keepCartOpen) override
    {
        if (auto* p = paymentController())
            co_await p->handlePayLater(keepCartOpen);
    }
    void setServedBy(int id, const QString& name) override
    {
        if (auto* c = cart())
            c->setServedByEmployee(id, name);
    }
    QCoro::Task<bool> quickBill(const Product& product) override
    {
        auto* p = paymentController();
        if (!p)
            co_return false;
        const bool billed = co_await p->quickBillItem(product);
        co_return billed;
    }

    bool preOrderEnabled() const override { return StoreInfoManager::preOrderEnabled(); }
    QJsonObject baseOrderPayload() const override
    {
        return paymentController() ? paymentController()->buildBaseOrderPayload().object() : QJsonObject();
    }
    // The sheet's choices go to the pre-order controller; only a pre-order
    // it stored (a new one, or the one a retry of this cart had stored)
    // clears the cart and prints, from this create's own snapshot.
    QCoro::Task<PreOrderResult> createPreOrder(QJsonObject payload, PreOrderForm form) override
    {
        PreOrderResult result;
        QPointer<PreOrderController> preOrders = registry().find<PreOrderController>();
        if (!preOrders) {
            result.message = QStringLiteral("Offline order service not available");
            co_return result;
        }
        // Nothing of an earlier, failed attempt is carried over.
        preOrders->resetForm();
        // An invalid time means no schedule and leaves the form as reset. A valid one can still be
        // refused by setScheduledAt; the refusal is then shown and returned, and nothing is
        // created.
        if (form.scheduledAt.isValid() && !preOrders->setScheduledAt(form.scheduledAt)) {
            result.message = QStringLiteral("Scheduled time must be in the future");
            PreOrderController::showCreateRefusal(result.message);
            co_return result;
        }
        // These have to be set after resetForm, which would wipe them, and before createPreOrder,
        // which is passed only the payload.
        preOrders->setAdvanceAmount(form.advanceAmount);
        preOrders->setAdvancePaymentMethod(form.advancePaymentMethod);
        preOrders->setAdvanceTransactionNo(form.advanceTransactionNo);
        preOrders->setNotes(form.notes);
        auto creating = preOrders->createPreOrder(payload);
        const PreOrderCreated created = co_await std::move(creating);
        result.saved = created.saved;
        // An error outranks a refusal. Both can be empty, so read success from saved and not from
        // the message.
        result.message = created.error.isEmpty() ? created.refusal : created.error;
        result.localOrderNumber = created.localOrderNumber;
        result.receiptData = created.receipt.toVariantMap();
        co_return result;
    }
    // Empty text means the print ended without an exception; a std::exception from the provider
    // becomes the returned text instead of reaching the caller. The receipt is taken by value, so
    // the coroutine has its own copy while it waits.
    QCoro::Task<QString> printBillOnly(QVariantMap receipt) override
    {
        auto* provider = registry().find<PrinterProvider>();
        if (!provider)
            co_return QStringLiteral("No printer configured");
        try {
            co_await provider->printOrderReceipt(ReceiptFields::enrichForTracking(receipt), false);
        } catch (const std::exception& e) {
            co_return QString::fromUtf8(e.what());
        }
        co_return QString();
    }

    QString pictureOf(const QString& thumb) const override { return ItemImageUrl::thumbnailOf(thumb); }
    // No value can mean that the stock check is off, that no database is registered, or that the
    // database gave no record. The setting is tested first, so nothing is read while the check is
    // off.
    std::optional<QVariantMap> stockRecord(qint64 id) const override
    {
        if (!StoreInfoManager::inventoryStockCheckEnabled())
            return std::nullopt;
        const auto* db = registry().find<DatabaseService>();
        return db ? db->getItemStockSync(id) : std::nullopt;
    }
    bool isTopRoute() const override
    {
        const auto* navigator = registry().find<AppNavigator>();
        return !navigator || navigator->currentRoute() == QLatin1String("/menu");
    }

    // Order type, section and half-half rule are read once, when the sheet is made; this method
    // does not update them later. The service functions, in contrast, look up the cart and the
    // menu each time they are called.
    QObject* customisationSheet(const Product& product) override
    {
        SheetPricing pricing;
        const auto* selection = registry().find<ServiceSelectionController>();
        if (selection)
            pricing.orderType = selection->orderTypeValue();
        // Kept apart from sectionId: a binding without a section gives true and no id, no binding
        // gives false and no id.
        pricing.sectionKnown = registry().find<CartTableBinding>() != nullptr;
        pricing.sectionId = sectionId();
        pricing.halfHalfRule = StoreInfoManager::halfHalfPriceRule();
        auto* sheet = forQml(new CustomizationSheetController(product, pricing));
        SheetServices s;
        if (auto* api = registry().find<ApiService>()) {
            QPointer<ApiService> client(api);
            // The guarded pointer covers a client deleted while the sheet is open: the answer is
            // then a default ItemAvailability. Without an ApiService the function is not set here
            // at all. Branch and customer are read when the check runs, not when the sheet opens.
            s.checkAvailability = [client](qint64 itemId, int quantity,
                                      std::optional<qint64> variationId) -> QCoro::Task<ItemAvailability> {
                if (!client)
                    co_return ItemAvailability {};
                ItemAvailability answer = co_await ItemAvailabilityCheck::ask(*client,
                    StoreInfoManager::branchId(), SellingWiring::selectedCustomerId(), itemId,
                    quantity, variationId);
                co_return answer;
            };
        }
        s.cartQuantity = [](const QString& id) { return cart() ? cart()->getItemQuantity(id) : 0.0; };
        s.addToCart = [](const Product& p, const QJsonObject& map, const QString& price) {
            if (auto* c = cart())
                c->addToCartWithCustomizations(p, map, price);
        };
        // The same product can appear in more than one of the three lists; without a menu there
        // are no lists.
        s.menuLists = [] {
            QList<QList<std::shared_ptr<const Product>>> lists;
            if (const auto* menu = registry().find<MenuViewModel>())
                lists << menu->products() << menu->filteredProducts() << menu->searchResults();
            return lists;
        };
        sheet->setServices(std::move(s));
        return sheet;
    }
    QObject* weightPanel(const Product& product) override { return ScaleRoutes::weightPanel(product); }
    QObject* comboSheet(const Product& product) override
    {
        return forQml(new ComboSelectionController(product));
    }
    QObject* productDetails(const Product& product) override
    {
        return forQml(new ProductDetails(product));
    }
    QObject* sweetBoxComposer() override
    {
        return forQml(new SweetBoxComposerController(sweetBoxSource()));
    }
    // Looks for the line key because several cart lines can share an item id. Null means no cart
    // or no line with that key, for example once the line has been removed, so callers must test
    // the answer.
    QObject* sweetBoxEditor(const QString& key) override
    {
        const auto* c = cart();
        if (!c)
            return nullptr;
        for (const CartItem& line : c->items()) {
            if (CartController::lineKey(line) == key)
                return forQml(new SweetBoxComposerController(sweetBoxSource(), line));
        }
        return nullptr;
    }
};

// Registered under the interface type, since that is the type the lookup above asks for. Being
// permanent, it outlives the route, and the connections in its constructor are made once instead
// of on each visit.
SellingServices* services()
{
    if (auto* found = registry().find<SellingServices>())
        return found;
    return registry().put<SellingServices>(
        static_cast<SellingServices*>(new TerminalSellingServices), { .permanent = true });
}

ProductsAreaSettings* areaSettings()
{
    if (auto* found = registry().find<ProductsAreaSettings>())
        return found;
    return registry().put<ProductsAreaSettings>(
        new PosProductsAreaSettings(PosSettingsWiring::controller()), { .permanent = true });
}
} // namespace

namespace SellingWiring {

// The id is narrowed to int, and 0 also covers the case where no customer list is registered.
int selectedCustomerId()
{
    const auto* customers = registry().find<DeliveryCustomers>();
    const std::optional<DeliveryCustomer> selected = customers ? customers->selectedCustomer() : std::nullopt;
    return selected ? int(selected->id) : 0;
}

// The arguments are set before the properties are returned, so the page finds the controller
// already prepared; the cart column gets the same arguments. The services and area settings passed
// in are permanent and so outlive this controller.
QVariantMap sellingScreenProperties(const QVariant& arguments)
{
    // Scoped to the route: the registry deletes it when the screen closes.
    auto* controller = registry().put(new SellingScreenController(
        services(), registry().find<MenuViewModel>(), areaSettings()));
    controller->setRouteArguments(arguments);
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) },
        { QStringLiteral("cartProperties"), CartPanelWiring::cartScreenProperties(arguments) },
        { QStringLiteral("returns"), QVariant::fromValue(ReturnsRoutes::controller()) } };
}
}
