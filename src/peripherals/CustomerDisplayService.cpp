/*
 * Feeds the customer-facing displays from two sides: explicit calls for payment, paid and
 * confirmation screens, and a timer that polls the cart and sends it when its text has changed.
 * Both end in show(), which brands idle messages and hands the result to the outputs switched on
 * in the settings. The mirror stays silent while a payment hold, an order being placed or a
 * confirmation has the screen. Those states clear m_lastSentText as they end; otherwise an
 * unchanged cart would count as already sent and the old screen would stay.
 */
#include "CustomerDisplayService.h"

#include "CartController.h"
#include "CartDisplayContent.h"
#include "Clock.h"
#include "Customer.h"
#include "CustomerRegister.h"
#include "MoneyRounding.h"
#include "PosSettingsKeys.h"
#include "Preferences.h"
#include "QrDisplaySerialSink.h"
#include "ReceiptLogoResolver.h"
#include "SecondScreenSink.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "AppConfig.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QWebSocket>

#include <vector>

namespace {
void warn(const QString& prefix, const QString& error)
{
    qWarning().noquote() << prefix + error;
}
} // namespace

CustomerDisplayOutputs CustomerDisplayOutputs::real()
{
    CustomerDisplayOutputs outputs;
    outputs.secondScreen = [](PhoneCallback onPhone, QObject* parent) -> CustomerDisplaySink* {
        return new SecondScreenSink(std::move(onPhone), parent);
    };
    outputs.serial = [](const QString& port, int baud) -> std::shared_ptr<CustomerDisplaySink> {
        return std::make_shared<QrDisplaySerialSink>(port, baud);
    };
    return outputs;
}

CustomerDisplayService::CustomerDisplayService(CustomerDisplayOutputs outputs, QObject* parent)
    : QObject(parent)
    , m_outputs(std::move(outputs))
    , m_placingTimer(new ClockTimer(this))
{
    // One shot ends the placing state after placingOrderMs, so an order whose outcome isn't
    // reported can't silence the mirror for good.
    m_placingTimer->setSingleShot(true);
    m_placingTimer->setInterval(placingOrderMs);
    connect(m_placingTimer, &ClockTimer::timeout, this, &CustomerDisplayService::endPlacingOrder);
}

CustomerDisplayService::~CustomerDisplayService() = default;

CustomerDisplayService& CustomerDisplayService::instance()
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (auto* found = registry.find<CustomerDisplayService>())
        return *found;
    return *registry.put(new CustomerDisplayService);
}

bool CustomerDisplayService::outputsEnabled()
{
    const Preferences& prefs = Preferences::instance();
    return prefs.getBool(PosSettingsKeys::kDualScreen) || prefs.getBool(PosSettingsKeys::kQrEnabled);
}

bool CustomerDisplayService::mirrorRunning() const
{
    return m_mirrorTimer && m_mirrorTimer->isActive();
}

void CustomerDisplayService::startCartMirror()
{
    // A second call does nothing, nor does a call after onClose().
    if (m_mirrorTimer || m_closed)
        return;
    m_mirrorTimer = new ClockTimer(this);
    m_mirrorTimer->setInterval(mirrorIntervalMs);
    connect(m_mirrorTimer, &ClockTimer::timeout, this, [this] { mirrorCart(); });
    m_mirrorTimer->start();
}

// Output errors are logged and not passed on, so a broken display doesn't fail the caller. The
// message is taken by value because the coroutine still reads it after being suspended.
QCoro::Task<> CustomerDisplayService::show(CustomerDisplayContent message)
{
    if (!outputsEnabled())
        co_return;
    // The service may be destroyed while the logo is awaited, and the screen may call back later
    // still; the QPointer turns null in both cases.
    QPointer<CustomerDisplayService> self(this);
    try {
        CustomerDisplayContent branded = message;
        if (message.mode == CustomerDisplayMode::idle) {
            const QString name = StoreInfoManager::tenantName().isEmpty() ? StoreInfoManager::branchName()
                                                                          : StoreInfoManager::tenantName();
            if (!name.isEmpty())
                m_businessName = name;
            const QDateTime now = Clock::instance().now();
            // A logo once found is kept. The time is noted before the await, so after a failure,
            // or while a lookup is still running, another idle message starts no new one until
            // logoRetryMs has passed.
            if (m_logoUrl.isEmpty() && (!m_lastLogoLookup || m_lastLogoLookup->msecsTo(now) > logoRetryMs)) {
                m_lastLogoLookup = now;
                try {
                    const QString logo = co_await ReceiptLogoResolver::resolve();
                    if (!self)
                        co_return;
                    m_logoUrl = logo;
                } catch (const std::exception& e) {
                    warn(QStringLiteral("Customer display branding: "), QString::fromUtf8(e.what()));
                }
            }
            branded = message.withBranding(m_businessName, m_logoUrl);
        }

        // Read again: the settings may have changed while the logo was asked for.
        const Preferences& prefs = Preferences::instance();
        // Both tasks are created before either is awaited. QCoro starts a task at the call, so a
        // wait in one output doesn't delay the start of the other.
        std::vector<QCoro::Task<>> running;
        // Declared out here so the sink outlives its task, which is awaited after the block that
        // creates it.
        std::shared_ptr<CustomerDisplaySink> serial;
        if (prefs.getBool(PosSettingsKeys::kDualScreen)) {
            if (!m_secondScreen && m_outputs.secondScreen)
                m_secondScreen = m_outputs.secondScreen(
                    [self](const QString& phone) {
                        if (self)
                            self->onPhoneEntered(phone);
                    },
                    this);
            if (m_secondScreen)
                running.push_back(m_secondScreen->show(branded));
        }
        if (prefs.getBool(PosSettingsKeys::kQrEnabled) && m_outputs.serial) {
            serial = m_outputs.serial(prefs.getString(PosSettingsKeys::kQrPort), int(prefs.getInt(PosSettingsKeys::kQrBaud, 9600)));
            if (serial)
                running.push_back(serial->show(branded));
        }
        for (QCoro::Task<>& task : running) {
            // Each task has its own try, so when one output fails the other is still awaited.
            try {
                co_await std::move(task);
            } catch (const std::exception& e) {
                warn(QStringLiteral("Customer display: "), QString::fromUtf8(e.what()));
            }
        }
    } catch (const std::exception& e) {
        warn(QStringLiteral("Customer display: "), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> CustomerDisplayService::clear()
{
    return show(CustomerDisplayContent::idleMessage());
}

QCoro::Task<> CustomerDisplayService::showPayment(QString amountText, QString hint, QString orderNumber,
    QString qrData, QString gateway, std::optional<QString> qrImageUrl)
{
    CustomerDisplayContent m;
    m.mode = CustomerDisplayMode::payment;
    m.amountText = amountText;
    m.hint = hint;
    m.orderNumber = orderNumber;
    // Set even when the text is empty, which is sent as "" and not null; the screen state treats
    // an empty one as absent and falls back to qrImageUrl.
    m.qrData = qrData;
    m.qrImageUrl = qrImageUrl;
    m.gateway = gateway;
    m.caption = QStringLiteral("Scan to pay");
    return show(m);
}

QCoro::Task<> CustomerDisplayService::showPaid(QString amountText, QString orderNumber)
{
    CustomerDisplayContent m;
    m.mode = CustomerDisplayMode::paid;
    m.amountText = amountText;
    m.orderNumber = orderNumber;
    m.caption = QStringLiteral("Payment received");
    return show(m);
}

QCoro::Task<> CustomerDisplayService::showOrderConfirmation(QString amountText, QString orderNumber)
{
    // From here mirrorCart() leaves the thanks screen up until this time has passed or an item
    // enters the cart.
    m_confirmationEnd = Clock::instance().now().addMSecs(confirmationMs);
    m_placingTimer->stop();
    m_placing = false;
    m_lastCart.reset();
    m_lastSentText.clear();
    CustomerDisplayContent m;
    m.mode = CustomerDisplayMode::thanks;
    m.amountText = amountText;
    m.orderNumber = orderNumber;
    return show(m);
}

void CustomerDisplayService::holdForPayment()
{
    // Holds are counted, so two calls need two releases before the mirror runs again.
    ++m_holds;
    if (m_placing)
        showBusy(QStringLiteral("Preparing payment…"));
}

void CustomerDisplayService::releasePayment()
{
    // The check keeps an extra release from going below zero, which would cancel out a later hold.
    if (m_holds > 0)
        --m_holds;
    endPlacingOrder();
    // endPlacingOrder() clears this only when an order was being placed; here it must go in any
    // case, as a payment screen may have replaced the cart.
    m_lastSentText.clear();
}

void CustomerDisplayService::beginPlacingOrder()
{
    if (!m_lastCart)
        return;
    // Set before the busy text is shown, as it stops mirrorCart() from putting the plain cart back
    // over it.
    m_placing = true;
    m_placingTimer->start();
    showBusy(QStringLiteral("Placing order…"));
}

void CustomerDisplayService::endPlacingOrder()
{
    m_placingTimer->stop();
    if (!m_placing)
        return;
    m_placing = false;
    m_lastCart.reset();
    m_lastSentText.clear();
}

void CustomerDisplayService::showBusy(const QString& text)
{
    // The busy copy is made from the stored cart, which itself stays unchanged, so one busy text
    // can follow another. The call doesn't wait for the displays.
    if (m_lastCart)
        show(m_lastCart->withBusy(text));
}

// Also ends the confirmation: once the time is up or the cart has an item, the end time is reset
// and the next cart text goes out even if it equals the last one.
bool CustomerDisplayService::confirmationActive(const CartController& cart)
{
    if (!m_confirmationEnd)
        return false;
    if (Clock::instance().now() <= *m_confirmationEnd && cart.items().isEmpty())
        return true;
    m_confirmationEnd.reset();
    m_lastSentText.clear();
    return false;
}

QString CustomerDisplayService::orderTypeText()
{
    auto* selection = ServiceRegistry::instance().find<ServiceSelectionController>();
    if (!selection)
        return {};
    const QString key = selection->orderTypeLabel();
    if (key == QLatin1String("dine_in"))
        return QStringLiteral("Dine-in");
    if (key == QLatin1String("delivery"))
        return QStringLiteral("Delivery");
    return QStringLiteral("Takeaway");
}

QCoro::Task<> CustomerDisplayService::mirrorCart()
{
    if (m_holds > 0 || m_placing)
        co_return;
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* cart = registry.find<CartController>();
    if (!cart || !outputsEnabled() || confirmationActive(*cart))
        co_return;
    CustomerDisplayContent message;
    try {
        CartDisplayContent::Input input;
        const QList<CartItem>& lines = cart->items();
        // One return line keeps all lines out: input.items stays empty, so the summary rows and
        // the phone prompt are left out below as well.
        const bool hasReturn = std::any_of(lines.begin(), lines.end(), [](const CartItem& l) { return l.isReturn; });
        if (!hasReturn) {
            for (const CartItem& line : lines) {
                CartDisplayItem item;
                item.name = line.name;
                item.quantity = line.quantity;
                item.lineTotal = MoneyRounding::round(line.numericPrice() * line.quantity);
                item.summary = line.customizationsSummary();
                item.instruction = line.customizations.value(QLatin1String("instruction")).toString().trimmed();
                input.items << item;
            }
        }
        auto* customers = registry.find<CustomerRegister>();
        // No customer register counts as a walk-in: the name stays "Guest", no points are shown
        // and the phone number is asked for if there are items.
        const bool walkIn = !customers || customers->isWalkingCustomerSelected();
        input.customerName = QStringLiteral("Guest");
        if (!walkIn) {
            const std::optional<Customer> selected = customers->selectedCustomer();
            if (selected && !selected->name.isEmpty())
                input.customerName = selected->name;
            const double points = customers->loyaltyPoints();
            // Shown without decimals: 249.6 gives "250 points". Zero or less gives no text.
            if (points > 0)
                input.pointsText = QString::number(points, 'f', 0) + QStringLiteral(" points");
        }
        input.currencySymbol = AppConfig::currencySymbol();
        input.total = cart->roundedGrandTotal();
        input.savings = cart->totalSavings();
        if (!input.items.isEmpty())
            input.rows = summaryRows(*cart, input.currencySymbol);
        input.askPhone = walkIn && !input.items.isEmpty();
        input.orderNote = cart->orderCookingInstruction().trimmed();
        input.orderTypeText = orderTypeText();
        input.phoneStatus = m_phoneStatus;
        input.phoneMessage = m_phoneMessage;
        message = CartDisplayContent::build(input);
        const QString text = QString::fromUtf8(message.toJsonText());
        // Compares the complete JSON, so a change in one field is enough to send. Storing the text
        // before show() keeps a tick during a slow send from repeating it.
        if (text == m_lastSentText)
            co_return;
        m_lastSentText = text;
        // Only a message in cart mode can be covered by showBusy(); another mode clears the stored
        // one.
        if (message.mode == CustomerDisplayMode::cart)
            m_lastCart = message;
        else
            m_lastCart.reset();
    } catch (const std::exception& e) {
        warn(QStringLiteral("Customer display cart mirror: "), QString::fromUtf8(e.what()));
        co_return;
    }
    co_await show(message);
}

void CustomerDisplayService::onClose()
{
    m_closed = true;
    if (m_mirrorTimer)
        m_mirrorTimer->stop();
    m_placingTimer->stop();
    // A sink of another type, or none at all, fails the cast and is skipped.
    if (auto* screen = dynamic_cast<SecondScreenSink*>(m_secondScreen))
        screen->dispose();
}
