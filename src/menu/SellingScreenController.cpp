/*
 * Runs the selling screen behind QML: it builds the values each product card shows, decides what a
 * tap, toolbar button or function key does, and asks QML for dialogs through the dialogRequested
 * signal. Cart, stock, order and payment work goes through SellingServices, whose change signals
 * raise a card version so that cards are read again. A tap remembers its product, and the dialog's
 * later answer (repeat, new, combo or bundle) acts on that remembered product. The longer flows
 * are coroutines that check their guarded pointers again after a wait, because the screen can
 * close meanwhile. The set of products being quick-billed is static, so it is shared by
 * controllers and outlives any one of them.
 */
#include "SellingScreenController.h"

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "MenuViewModel.h"
#include "ProductCardText.h"
#include "ProductListModel.h"
#include "PictureFailureLog.h"
#include "ProductsAreaSettings.h"
#include "StoreInfoManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QKeyEvent>

namespace {
const QString kError = QStringLiteral("error");

// Turns the order type's text into the number that getEffectivePrice takes. Any text not listed
// here, an empty one included, falls through to 10.
int orderTypeCode(const QString& type)
{
    if (type == QLatin1String("DELIVERY"))
        return 5;
    if (type == QLatin1String("POS"))
        return 15;
    if (type == QLatin1String("DINEIN"))
        return 20;
    return 10;
}

// The tone is handed to QML as a word; None gives an empty string, so a card without stock
// information carries no tone.
QString toneName(ProductCardText::StockTone tone)
{
    switch (tone) {
    case ProductCardText::StockTone::Plenty:
        return QStringLiteral("good");
    case ProductCardText::StockTone::Low:
        return QStringLiteral("low");
    case ProductCardText::StockTone::Out:
        return QStringLiteral("out");
    case ProductCardText::StockTone::None:
        break;
    }
    return {};
}

// The keys of this map are what QML reads for a button, and the key value later comes back through
// runAction, so changing one means changing both sides. The two numbers are the button's widths
// with and without its label.
QVariantMap action(const QString& key, const QString& label, double full, double compact,
    const QString& colour)
{
    return { { QStringLiteral("key"), key }, { QStringLiteral("label"), label },
        { QStringLiteral("full"), full }, { QStringLiteral("compact"), compact },
        { QStringLiteral("colour"), colour } };
}
}

// One object for the whole process, created on first use. Controllers connect to it, so a quick
// bill started in one is announced to the others as well.
QuickBillSignal& QuickBillSignal::instance()
{
    static QuickBillSignal signal;
    return signal;
}

// Holds the ids of products with a quick bill under way. It is static so that an id can still be
// removed after the controller that added it has gone; after changing the set, emit
// QuickBillSignal's changed or the cards keep the old state.
QSet<QString>& SellingScreenController::quickBillSet()
{
    static QSet<QString> busy;
    return busy;
}

// The outlet type is read once here, which is what allows the properties derived from it to be
// declared CONSTANT. Services and menu may be null; their connections are then left out and the
// methods that need them do nothing.
SellingScreenController::SellingScreenController(SellingServices* services, MenuViewModel* menu,
    ProductsAreaSettings* settings, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_menu(menu)
    , m_settings(settings)
    , m_outletType(StoreInfoManager::outletType())
    , m_qsr(StoreInfoManager::isQsrMode())
{
    if (services) {
        connect(services, &SellingServices::cartChanged, this, &SellingScreenController::bumpCards);
        connect(services, &SellingServices::stockChanged, this, &SellingScreenController::bumpCards);
        connect(services, &SellingServices::orderTypeChanged, this,
            &SellingScreenController::bumpCards);
    }
    if (menu) {
        // The menu's clearSearch empties the field and takes its focus.
        connect(menu, &MenuViewModel::searchCleared, this, [this] {
            // The menu has already cleared its query, so emptying the field must not queue another
            // setSearchQuery back to it. The flag covers just this synchronous call.
            m_suppressEcho = true;
            setSearchText(QString());
            m_suppressEcho = false;
            emit releaseSearchFocus();
        });
    }
    connect(&QuickBillSignal::instance(), &QuickBillSignal::changed, this,
        &SellingScreenController::quickBillBusyChanged);
    // The selling keys reach the screen before any focused field.
    qApp->installEventFilter(this);
}

// The clear is queued on the menu, not on this object, so it still runs after this controller is
// gone and is dropped if the menu is destroyed first.
SellingScreenController::~SellingScreenController()
{
    qApp->removeEventFilter(this);
    // The next visit starts with an empty search.
    if (m_menu)
        QMetaObject::invokeMethod(m_menu.data(), &MenuViewModel::clearSearch, Qt::QueuedConnection);
}

bool SellingScreenController::isRetail() const
{
    return ProductCardText::isRetailType(m_outletType);
}

QString SellingScreenController::searchHint() const
{
    // Tested before isRetail, so a salon gets its own hint however isRetailType classes it.
    if (m_outletType == QLatin1String("salon"))
        return QStringLiteral("Search services...");
    if (isRetail())
        return QStringLiteral("Scan barcode or search products...");
    return QStringLiteral("Search for dishes...");
}

// Gives 50 to a retail outlet, leaving the cart 50, and 65 otherwise, leaving it 35. A salon keeps
// 65 even if it counts as retail.
int SellingScreenController::menuShare() const
{
    return isRetail() && m_outletType != QLatin1String("salon") ? 50 : 65;
}

// The order of the appends is the order on the toolbar. A retail outlet that is not a sweet shop
// gets cards, return and exchange, whose widths add up to 40 + 110 + 122 = 272 with labels and 40
// + 48 + 48 = 136 without.
QVariantList SellingScreenController::toolbarActions() const
{
    QVariantList list;
    if (!isRetail())
        list << action(QStringLiteral("openItem"), QStringLiteral("Open Item"), 130, 48,
            QStringLiteral("#FF6F00"));
    if (isSweetShop())
        list << action(QStringLiteral("sweetBox"), QStringLiteral("Sweet Box"), 130, 48,
            QStringLiteral("#5E35B1"));
    if (isRetail()) {
        // It has no label, so both widths are 40 and it takes the same room in either form.
        list << action(QStringLiteral("cards"), QString(), 40, 40, QStringLiteral("#FF6F00"));
        list << action(QStringLiteral("return"), QStringLiteral("Return"), 110, 48,
            QStringLiteral("#E65100"));
        list << action(QStringLiteral("exchange"), QStringLiteral("Exchange"), 122, 48,
            QStringLiteral("#00897B"));
    }
    return list;
}

void SellingScreenController::setSearchText(const QString& text)
{
    // Stops a loop between the field and this property: writing back the same text emits nothing
    // and queues nothing.
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // The field's own text and signal are already updated at this point; just the forwarding to
    // the menu is skipped.
    if (m_suppressEcho || !m_menu)
        return;
    // A separate step after the keystroke, never inside the text change.
    QMetaObject::invokeMethod(
        m_menu.data(), [menu = m_menu, text] {
            // The pointer is captured by value and tested when the queued call runs. Fast typing
            // queues one call per change and they run in order, so the last text is the one that
            // stays.
            if (menu)
                menu->setSearchQuery(text);
        },
        Qt::QueuedConnection);
}

QStringList SellingScreenController::quickBillBusy() const
{
    return quickBillSet().values();
}

// QML reports here whether a dialog is showing; while it is, keysAllowed refuses the function
// keys.
void SellingScreenController::setDialogOpen(bool open)
{
    if (open == m_dialogOpen)
        return;
    m_dialogOpen = open;
    emit dialogOpenChanged();
}

// The device's mode is read once for the screen's life (the read writes a
// console line), so a rebuild of every card reads nothing more.
void SellingScreenController::bumpCards()
{
    // The new number is what matters, not its value: a QML binding that passes cardVersion to
    // cardAt is evaluated again when it changes.
    ++m_cardVersion;
    emit cardsChanged();
}

// ---------------------------------------------------------------- cards

double SellingScreenController::displayPrice(const Product& product) const
{
    // Without services there is no order type or section to price for, so the flat price is used,
    // and text that is not a number counts as 0.
    if (!m_services) {
        bool ok = false;
        const double flat = product.flatPrice.toDouble(&ok);
        return ok ? flat : 0.0;
    }
    return product.getEffectivePrice(
        orderTypeCode(m_services->orderType()), m_services->sectionId());
}

// Collects everything a card shows in one map, computed afresh on each call. tap and longPressAt
// read the same map, so what blocks a tap is the state the card displays.
QVariantMap SellingScreenController::cardView(const Product& product) const
{
    const double price = displayPrice(product);
    const bool hasGroups = !product.modifierGroups.isEmpty();
    // Stays empty for a product without modifier groups, so priceLine receives a starting price
    // just when there are choices and the services can give one.
    const std::optional<double> from
        = hasGroups && m_services ? m_services->choiceFromPrice(product, price) : std::nullopt;
    const bool unavailable = hasGroups && m_services && m_services->choiceUnavailable(product, price);
    ProductCardText::Stock stock;
    bool ok = false;
    // Stock records are looked up by number while products carry their id as text; an id that does
    // not parse is looked up as 0.
    const qint64 id = product.id.toLongLong(&ok);
    if (m_services)
        stock = ProductCardText::stock(m_services->stockRecord(ok ? id : 0));
    const double quantity = m_services ? m_services->cartQuantity(product.id) : 0.0;
    const bool weighed = product.needsWeightCapture();
    // The quickBill entry needs a product that can be billed without a question, so weighed, combo
    // and customizable products are left out even in QSR mode. A priceMuted of true means the
    // choices are unavailable and no starting price was found.
    return {
        { QStringLiteral("priceText"),
            ProductCardText::priceLine(price, from, unavailable, product.unit.value_or(QString()),
                product.itemNature, m_outletType, AppConfig::currencySymbol()) },
        { QStringLiteral("priceMuted"), !from && unavailable },
        { QStringLiteral("unavailable"), unavailable },
        { QStringLiteral("outOfStock"), stock.outOfStock },
        { QStringLiteral("stockText"), stock.text },
        { QStringLiteral("stockTone"), toneName(stock.tone) },
        { QStringLiteral("durationText"),
            ProductCardText::duration(product.itemNature, product.serviceDuration) },
        { QStringLiteral("quantity"), quantity },
        { QStringLiteral("quantityText"), ProductCardText::quantity(quantity) },
        { QStringLiteral("quickBill"),
            m_qsr && !weighed && !product.isCombo && !product.isCustomizable() },
        { QStringLiteral("dialogFollows"),
            product.isCustomizable() || product.requiresScale() || weighed },
        { QStringLiteral("hasImage"), !product.thumb.isEmpty() },
        { QStringLiteral("picture"),
            m_services ? m_services->pictureOf(product.thumb) : product.thumb },
        { QStringLiteral("thumb"), product.thumb },
        { QStringLiteral("spiceLevel"), product.spiceLevel },
        { QStringLiteral("id"), product.id },
    };
}

// Rows come from QML and may be out of date after the model changes, so a bad row gives null
// instead of reading past the end. The shared pointer keeps the product alive for callers that
// wait.
SellingScreenController::ProductPtr SellingScreenController::productAt(
    ProductListModel* model, int row) const
{
    if (!model || row < 0 || row >= model->count())
        return nullptr;
    return model->products().at(row);
}

QVariantMap SellingScreenController::cardAt(ProductListModel* model, int row, int) const
{
    const ProductPtr product = productAt(model, row);
    return product ? cardView(*product) : QVariantMap();
}

void SellingScreenController::clearMenuSearch()
{
    if (m_menu)
        m_menu->clearSearch();
}

// Sets the remembered product again because createNew also comes through here. Callers must pass a
// non-null product, since it is dereferenced when services exist.
void SellingScreenController::openSheet(const ProductPtr& product)
{
    m_dialogProduct = product;
    emit dialogRequested(QStringLiteral("customise"),
        m_services ? m_services->customisationSheet(*product) : nullptr, {});
}

// The order of the tests decides the route: weighing comes before combos, and combos before
// customisation. A combo with neither groups nor components falls through and is treated like an
// ordinary product.
SellingScreenController::TapRoute SellingScreenController::tap(const ProductPtr& product)
{
    if (!product || !m_services)
        return TapRoute::Nothing;
    const QVariantMap view = cardView(*product);
    if (view.value(QStringLiteral("outOfStock")).toBool()
        || view.value(QStringLiteral("unavailable")).toBool())
        return TapRoute::Nothing;
    // Must be set before any dialog is requested, because repeatSame, createNew, addCombo and
    // addBundle take no product and act on this one.
    m_dialogProduct = product;
    if (product->needsWeightCapture()) {
        emit dialogRequested(QStringLiteral("weight"), m_services->weightPanel(*product),
            { { QStringLiteral("productName"), product->name },
                { QStringLiteral("unit"), product->unit.value_or(QStringLiteral("kg")) },
                { QStringLiteral("unitPrice"), displayPrice(*product) } });
        return TapRoute::Weight;
    }
    // Groups are tested before components, so a combo that has both opens the choice sheet and not
    // the fixed bundle.
    if (product->isCombo && !product->comboGroups.isEmpty()) {
        emit dialogRequested(QStringLiteral("combo"), m_services->comboSheet(*product), {});
        return TapRoute::Combo;
    }
    if (product->isCombo && !product->comboComponents.isEmpty()) {
        emit dialogRequested(QStringLiteral("bundle"), nullptr,
            { { QStringLiteral("productName"), product->name },
                { QStringLiteral("components"), product->comboComponents.toVariantList() } });
        return TapRoute::Bundle;
    }
    if (!product->isCustomizable()) {
        m_services->addToCart(*product);
        clearMenuSearch();
        return TapRoute::Added;
    }
    // A customised line already in the cart leads to the repeat question first; repeatSame or
    // createNew then carries on from the answer.
    if (m_services->firstCustomisedLine(product->id)) {
        emit dialogRequested(QStringLiteral("repeat"), nullptr,
            { { QStringLiteral("productName"), product->name } });
        return TapRoute::Repeat;
    }
    openSheet(product);
    return TapRoute::Sheet;
}

int SellingScreenController::tapAt(ProductListModel* model, int row)
{
    return int(tap(productAt(model, row)));
}

// Blocked for products out of stock, but unlike tap it still works when the choices are
// unavailable. It leaves the remembered product alone.
void SellingScreenController::longPressAt(ProductListModel* model, int row)
{
    const ProductPtr product = productAt(model, row);
    if (!product || !m_services || cardView(*product).value(QStringLiteral("outOfStock")).toBool())
        return;
    emit dialogRequested(QStringLiteral("details"), m_services->productDetails(*product), {});
}

void SellingScreenController::removeOneAt(ProductListModel* model, int row)
{
    if (const ProductPtr product = productAt(model, row); product && m_services)
        m_services->removeOne(product->id);
}

// The line is looked up again instead of being kept from the tap, since the cart may have changed
// while the question was open. If it has gone, nothing is added.
void SellingScreenController::repeatSame()
{
    if (!m_dialogProduct || !m_services)
        return;
    const auto line = m_services->firstCustomisedLine(m_dialogProduct->id);
    if (!line)
        return;
    m_services->addWithCustomizations(*m_dialogProduct, line->first, line->second);
    clearMenuSearch();
}

void SellingScreenController::createNew()
{
    if (m_dialogProduct)
        openSheet(m_dialogProduct);
}

void SellingScreenController::addCombo(const QVariantList& selections)
{
    if (!m_dialogProduct || !m_services)
        return;
    // The selections are converted once, so the stored choices and the price come from the same
    // array. The price is passed as text with two decimals: 249.5 becomes 249.50.
    const QJsonArray groups = QJsonArray::fromVariantList(selections);
    // The line's price carries the picked options' up-charges.
    m_services->addWithCustomizations(*m_dialogProduct, { { QStringLiteral("combo_groups"), groups } },
        QString::number(m_dialogProduct->comboPrice(groups), 'f', 2));
}

// A bundle offers no choices, so its stored components go into the line as they are and the price
// is the product's flat price.
void SellingScreenController::addBundle()
{
    if (!m_dialogProduct || !m_services)
        return;
    m_services->addWithCustomizations(*m_dialogProduct,
        { { QStringLiteral("combo_components"), m_dialogProduct->comboComponents } },
        m_dialogProduct->flatPrice);
}

// The product is taken by value so that the coroutine holds it through the wait. The result is
// false for a missing product or services, for a product already being billed, and when the
// service reports no bill.
QCoro::Task<bool> SellingScreenController::quickBill(ProductPtr product)
{
    if (!product || !m_services)
        co_return false;
    const QString id = product->id;
    // Tested and set before the first wait: a second tap does nothing.
    if (quickBillSet().contains(id))
        co_return false;
    quickBillSet().insert(id);
    emit QuickBillSignal::instance().changed();
    // Captures the id alone and not this, so it works even if the controller is destroyed during
    // the wait.
    const auto done = [id] {
        quickBillSet().remove(id);
        emit QuickBillSignal::instance().changed();
    };
    bool billed = false;
    // The id must leave the set on failure too, or every later quick bill of that product would be
    // refused. The exception is then passed on to the caller.
    try {
        billed = co_await m_services->quickBill(*product);
    } catch (...) {
        done();
        throw;
    }
    done();
    co_return billed;
}

void SellingScreenController::quickBillAt(ProductListModel* model, int row)
{
    quickBill(productAt(model, row));
}

// ---------------------------------------------------------------- toolbar

bool SellingScreenController::submitSearch(const QString& text)
{
    // Outside retail, Enter is not treated as a scan and the caller gets false.
    if (!isRetail() || !m_menu || !m_services)
        return false;
    const QString code = text.trimmed();
    if (code.isEmpty())
        return false;
    // Just an exact barcode match adds a product; any other text returns false and stays in the
    // field as an ordinary search.
    const ProductPtr product = m_menu->findExactBarcodeMatch(code);
    if (!product)
        return false;
    m_services->addToCart(*product);
    // Clearing the search also makes the field give up its focus through the searchCleared
    // handler, so the request to focus again is queued to come afterwards.
    m_menu->clearSearch();
    // Ready for the next scan.
    QMetaObject::invokeMethod(this, &SellingScreenController::focusSearch, Qt::QueuedConnection);
    return true;
}

// The cart is emptied before the table is reset, and the second step is skipped if the services
// went away during the first.
QCoro::Task<> SellingScreenController::newOrder()
{
    QPointer<SellingServices> services = m_services;
    if (!services)
        co_return;
    co_await services->clearCart();
    if (services)
        co_await services->resetTable();
}

void SellingScreenController::startNewOrder()
{
    newOrder();
}

// The cards key flips the temporary view setting and opens nothing. Other keys are passed on
// unchanged as the dialog kind, so a new toolbar key needs a dialog of the same name in QML.
void SellingScreenController::runAction(const QString& key)
{
    if (key == QLatin1String("cards")) {
        if (m_settings)
            m_settings->setTempShowMenuCards(!m_settings->showMenuCards());
    } else if (key == QLatin1String("sweetBox")) {
        emit dialogRequested(
            key, m_services ? m_services->sweetBoxComposer() : nullptr, {});
    } else {
        emit dialogRequested(key, nullptr, {});
    }
}

void SellingScreenController::editSweetBox(const QString& lineKey)
{
    // A null editor means there is nothing to edit for this line, and no dialog is requested.
    if (QObject* composer = m_services ? m_services->sweetBoxEditor(lineKey) : nullptr)
        emit dialogRequested(QStringLiteral("sweetBox"), composer, {});
}

// ---------------------------------------------------------------- keys

bool SellingScreenController::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    // An application-wide filter sees a key event again for each object it is delivered to.
    // Handling it at the window alone makes one press act once, and returning true there keeps it
    // from reaching the focused item.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        return handleKey(key->key(), type == QEvent::KeyPress, key->isAutoRepeat());
    }
    return QObject::eventFilter(watched, event);
}

// Each condition guards against a key acting behind something else: another route on top, an open
// dialog, an earlier key action still running, or a payment in progress.
bool SellingScreenController::keysAllowed() const
{
    return m_services && m_services->isTopRoute() && !m_dialogOpen && !m_keyBusy
        && !m_services->paymentRunning();
}

// QCoro tasks start at once, so the action has already run up to its first wait when it arrives
// here. The busy flag then blocks further function keys until it ends.
void SellingScreenController::runKey(QCoro::Task<> action)
{
    m_keyBusy = true;
    // The lambda has no captures on purpose: it is a temporary, and captures would be gone when
    // the coroutine resumes, whereas parameters live in the coroutine's own frame. The pointer is
    // tested before the flag is reset because the screen may have closed.
    [](QPointer<SellingScreenController> self, QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[MenuScreen] key action failed:" << e.what();
        }
        if (self)
            self->m_keyBusy = false;
    }(this, std::move(action));
}

bool SellingScreenController::handleKey(int key, bool pressed, bool autoRepeat)
{
    // Releases and auto-repeats are not consumed, so holding F7 starts one cash payment and not a
    // series.
    if (key < Qt::Key_F4 || key > Qt::Key_F10 || !pressed || autoRepeat)
        return false;
    // Consumed whether or not it acts; it never reaches a text field.
    if (!keysAllowed())
        return true;
    switch (key) {
    case Qt::Key_F4:
        requestPreOrder();
        break;
    case Qt::Key_F5:
        runKey(fireKot());
        break;
    case Qt::Key_F6:
        runKey(shortcutHold());
        break;
    case Qt::Key_F7:
        runKey(shortcutPayment(SellingServices::Payment::Cash));
        break;
    case Qt::Key_F8:
        runKey(shortcutPayment(SellingServices::Payment::Online));
        break;
    case Qt::Key_F10:
        // The hint on the Due card; no card, no due.
        if (m_services->dueShown())
            runKey(shortcutPayment(SellingServices::Payment::Due));
        break;
    // The range test above lets through F4 to F10 and the other six have their own cases, so this
    // is F9.
    default:
        runKey(shortcutPayment(SellingServices::Payment::Card));
        break;
    }
    return true;
}

// The checks run in a fixed order: cart not empty, table chosen, delivery address present, split
// settled, then payment. The services pointer is tested again after each wait because any of them
// may outlast the screen.
QCoro::Task<> SellingScreenController::shortcutPayment(SellingServices::Payment payment)
{
    QPointer<SellingServices> services = m_services;
    if (!services || services->cartLineCount() == 0)
        co_return;
    const bool tableReady = co_await services->ensureTableSelected();
    if (!tableReady || !services)
        co_return;
    if (services->orderType() == QLatin1String("DELIVERY")
        && services->deliveryAddress().trimmed().isEmpty()) {
        AppSnackbar::instance().showSolid(kError, QStringLiteral("Delivery Address Required"),
            QStringLiteral("Please select a delivery address before payment."),
            AppSnackbar::displayMs);
        co_return;
    }
    // A due is never part of a split.
    if (payment != SellingServices::Payment::Due) {
        // True means a confirmed split was paid, so going on to pay would charge for the order a
        // second time.
        const bool splitPaid = co_await services->payConfirmedSplitIfAny();
        if (splitPaid || !services)
            co_return;
    }
    co_await services->pay(payment);
}

QCoro::Task<> SellingScreenController::fireKot()
{
    QPointer<SellingServices> services = m_services;
    if (!services)
        co_return;
    if (services->cartLineCount() == 0) {
        AppSnackbar::instance().showSolid(
            kError, QString(), QStringLiteral("Please add items to cart before firing KOT"), 3000);
        co_return;
    }
    const bool tableReady = co_await services->ensureTableSelected();
    if (!tableReady || !services)
        co_return;
    AppSnackbar::instance().showSolid(
        QStringLiteral("success"), QString(), QStringLiteral("🔥 Sending items to kitchen..."), 2000);
    // NothingNew and a Failed with a message are reported here; other outcomes, including a
    // failure without a message, show nothing further.
    const auto [outcome, message] = co_await services->fireKot();
    if (outcome == SellingServices::KotFire::NothingNew) {
        AppSnackbar::instance().showSolid(QStringLiteral("warning"), QStringLiteral("All Items Sent"),
            QStringLiteral("All items have already been sent to kitchen."), 3000);
    } else if (outcome == SellingServices::KotFire::Failed && !message.isEmpty()) {
        AppSnackbar::instance().showSolid(kError, QStringLiteral("KOT Failed"), message, 3000);
    }
}

// Follows the same start as a payment, with an empty cart or an unconfirmed table ending it
// quietly.
QCoro::Task<> SellingScreenController::shortcutHold()
{
    QPointer<SellingServices> services = m_services;
    if (!services || services->cartLineCount() == 0)
        co_return;
    const bool tableReady = co_await services->ensureTableSelected();
    if (tableReady && services)
        co_await services->holdOrder();
}

// ---------------------------------------------------------------- pre-order

bool SellingScreenController::requestPreOrder()
{
    // Returns false without opening anything when the cart is empty, pre-orders are off or the
    // device is in QSR mode.
    if (!m_services || m_services->cartLineCount() == 0 || !m_services->preOrderEnabled()
        || StoreInfoManager::isQsrMode())
        return false;
    // An error left from an earlier attempt would otherwise show in the newly opened sheet.
    m_preOrderError.clear();
    emit preOrderChanged();
    emit dialogRequested(QStringLiteral("preOrder"), nullptr,
        { { QStringLiteral("grandTotal"), m_services->grandTotal() },
            { QStringLiteral("subtotal"), m_services->subtotal() },
            { QStringLiteral("totalTax"), m_services->totalTax() } });
    return true;
}

// The form is taken by value because the coroutine outlives the QML call that passed it. A second
// confirm while one is saving returns false at once, which prevents a duplicate pre-order.
QCoro::Task<bool> SellingScreenController::confirmPreOrder(QVariantMap form)
{
    QPointer<SellingScreenController> self(this);
    QPointer<SellingServices> services = m_services;
    if (!services || m_preOrderSaving)
        co_return false;
    SellingServices::PreOrderForm f;
    f.scheduledAt = form.value(QStringLiteral("scheduledAt")).toDateTime();
    f.advanceAmount = form.value(QStringLiteral("advanceAmount")).toDouble();
    f.advancePaymentMethod = form.value(QStringLiteral("advancePaymentMethod")).toInt();
    f.advanceTransactionNo = form.value(QStringLiteral("advanceTransactionNo")).toString();
    f.notes = form.value(QStringLiteral("notes")).toString();
    m_preOrderSaving = true;
    m_preOrderError.clear();
    emit preOrderChanged();
    SellingServices::PreOrderResult result;
    try {
        result = co_await services->createPreOrder(services->baseOrderPayload(), f);
    } catch (const std::exception& e) {
        // An exception becomes a result that is not saved, so it takes the same path as a refusal
        // and its text reaches the sheet.
        result.message = QString::fromUtf8(e.what());
    }
    // A sheet closed meanwhile gets no answer, but a saved pre-order still
    // leaves the cart, as it would with the sheet open.
    if (self)
        m_preOrderSaving = false;
    // Only a saved pre-order clears the cart and prints; otherwise the sheet
    // stays open with the reason.
    if (!result.saved || !services) {
        if (self) {
            m_preOrderError = result.message.isEmpty() ? QStringLiteral("Pre-order was not saved")
                                                       : result.message;
            emit preOrderChanged();
        }
        co_return false;
    }
    // The saving flag was lowered without a signal above, so it is announced here before the sheet
    // is told that it may close.
    if (self) {
        emit preOrderChanged();
        emit preOrderSaved();
    }
    co_await services->clearCart();
    // From here on the pre-order is saved, so the answer stays true whether or not a receipt can
    // be printed.
    if (result.localOrderNumber.isEmpty() || !services)
        co_return true;
    if (result.receiptData.isEmpty()) {
        qInfo().noquote() << "[MenuScreen] No receipt data for pre-order"
                          << result.localOrderNumber;
        co_return true;
    }
    QString error = co_await services->printBillOnly(result.receiptData);
    if (!error.isEmpty()) {
        // Cuts the 11 characters of the marker out of the message, so "Exception: Printer offline"
        // is shown as "Printer offline". Text before the marker is kept.
        if (const qsizetype at = error.indexOf(QStringLiteral("Exception: ")); at >= 0)
            error.remove(at, 11);
        AppSnackbar::instance().showSolid(kError, QStringLiteral("Print Failed"), error, kPrintFailedMs);
    }
    co_return true;
}

void SellingScreenController::startConfirmPreOrder(const QVariantMap& form)
{
    confirmPreOrder(form);
}

void SellingScreenController::setRouteArguments(const QVariant& arguments)
{
    const QVariant appointment = arguments.toMap().value(QStringLiteral("appointment"));
    // Anything other than a map counts as no appointment, and the start then ends after the table
    // sync.
    m_appointment = appointment.typeId() == QMetaType::QVariantMap ? appointment.toMap() : QVariantMap();
}

void SellingScreenController::start()
{
    // After the first frame.
    QMetaObject::invokeMethod(
        this, [this] { startAfterFirstFrame(); }, Qt::QueuedConnection);
}

// The table is synced first, so the appointment's lines go into the cart of the right table.
// Without an appointment that sync is all that happens.
QCoro::Task<> SellingScreenController::startAfterFirstFrame()
{
    QPointer<SellingScreenController> self(this);
    QPointer<SellingServices> services = m_services;
    QPointer<MenuViewModel> menu = m_menu;
    if (!services)
        co_return;
    co_await services->syncTable();
    if (!self || !services || m_appointment.isEmpty())
        co_return;
    const QVariantMap stylist = m_appointment.value(QStringLiteral("stylist")).toMap();
    if (!stylist.isEmpty())
        services->setServedBy(stylist.value(QStringLiteral("id")).toInt(),
            stylist.value(QStringLiteral("name")).toString());
    // The loop runs over its own copy of the list, so it does not touch this object after a wait
    // and needs just the services pointer tested again. A service that is not found is logged and
    // skipped, and the rest are still added.
    for (const QVariant& entry : m_appointment.value(QStringLiteral("services")).toList()) {
        const QVariantMap service = entry.toMap();
        ProductPtr product;
        if (menu)
            product = co_await menu->findProductById(service.value(QStringLiteral("id")).toLongLong());
        if (!services)
            co_return;
        if (product)
            services->addToCart(*product);
        else
            qInfo().noquote() << "[MenuScreen] Appointment service not in the menu:"
                              << service.value(QStringLiteral("id")).toString()
                              << service.value(QStringLiteral("name")).toString();
    }
    // Skipped when the cart is empty, for example when none of the appointment's services were
    // found in the menu.
    if (services->cartLineCount() > 0)
        co_await services->holdOrder(true);
}

void SellingScreenController::pictureFailed(const QString& address, const QString& error)
{
    // messageFor decides whether this failure is worth a line; an empty result means nothing is
    // logged.
    if (const auto line = PictureFailureLog::messageFor(address, QStringLiteral("load"), error))
        qWarning().noquote() << *line;
}
