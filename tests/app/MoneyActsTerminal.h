#pragma once

// The terminal side of the money-act table: the order page, the checkout of
// a bound order, the floor, the pre-order list and the sync engine's replay,
// each as the program wires it, over the local database in HOME and the
// back office that API_BASE_URL names. Used in the test's own process and
// by its child, the terminal that is killed and started again.

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CartActionsController.h"
#include "CoreWiring.h"
#include "CustomerDuesController.h"
#include "DatabaseService.h"
#include "DiningSectionsController.h"
#include "FloorController.h"
#include "LocalOrderService.h"
#include "LocalOrderStore.h"
#include "NetworkConnectivityService.h"
#include "OrderBillActions.h"
#include "OrderDetailsPage.h"
#include "OrderPaymentSection.h"
#include "OrdersController.h"
#include "OrdersRoutes.h"
#include "PaymentController.h"
#include "PaymentLinkController.h"
#include "PaymentTestKit.h"
#include "PendingPreOrderUpdateQueue.h"
#include "PreOrderController.h"
#include "PreOrdersTab.h"
#include "QueuedChoice.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "SplitPaymentLine.h"
#include "SyncService.h"

#include <QCborMap>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace moneyacts {
inline constexpr qint64 kOrderId = 71;
inline constexpr qint64 kPreOrderId = 77;
inline constexpr qint64 kTableId = 4;
inline constexpr qint64 kCustomerId = 5; // the dues act's customer, owing for kOrderId and kSecondOrderId
inline constexpr qint64 kSecondOrderId = 72;
inline constexpr qint64 kBranchId = 7;
inline constexpr double kTotal = 450.5;
inline constexpr double kBalance = 40;

// The back-office path each act posts its money to.
inline QString pathOf(const QString& act)
{
    if (act == QLatin1String("balance"))
        return QStringLiteral("/admin/pre-order/%1/collect-balance").arg(kPreOrderId);
    if (act == QLatin1String("refund"))
        return QStringLiteral("/pos/orders/%1/process-refund").arg(kOrderId);
    return QStringLiteral("/frontend/customer/order/payment-update");
}

// The field of its body that carries the act's key.
inline QString keyFieldOf(const QString& act)
{
    return act == QLatin1String("refund") ? QStringLiteral("client_refund_key") : QStringLiteral("transaction_no");
}
} // namespace moneyacts

// One act's screen as the cashier meets it, with the controllers behind it.
class MoneyActsTerminal {
public:
    explicit MoneyActsTerminal(QString act)
        : m_act(std::move(act))
    {
        ServiceRegistry& registry = ServiceRegistry::instance();
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 3 }, { "branchId", moneyacts::kBranchId },
            { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } } });
        m_api = registry.put(new ApiService);
        m_database = registry.put(new DatabaseService);
        m_opened = m_database->initialize().ok();
        // The engine's replay as the composition root sets it up; connected
        // until told otherwise, so a pass always tries.
        m_network = registry.put(new NetworkConnectivityService);
        m_sync = registry.put(new SyncService(m_network, m_database));
        CoreWiring::installPushCallbacks(*m_sync);
        SyncService::Timing timing;
        timing.queueSpacingMs = 0;
        m_sync->setTiming(timing);
    }
    ~MoneyActsTerminal()
    {
        m_gatewayTask.reset();
        m_checkoutTask.reset();
        m_cartActions.reset();
        m_dues.reset();
        m_tab.reset();
        m_preOrders.reset();
        m_floor.reset();
        m_checkout.reset();
        m_checkoutLocal.reset();
        m_checkoutPreferences.reset();
        m_database->closeDatabase();
        ServiceRegistry::instance().reset();
        StoreInfoManager::reset();
        Preferences::resetShared();
    }
    MoneyActsTerminal(const MoneyActsTerminal&) = delete;
    MoneyActsTerminal& operator=(const MoneyActsTerminal&) = delete;

    bool ready() const { return m_opened; }
    const QString& act() const { return m_act; }
    DatabaseService* database() const { return m_database; }

    // Opens the act's screen on its order as the back office has it now.
    QCoro::Task<> open()
    {
        if (m_act == QLatin1String("table")) {
            auto& sections = DiningSectionsController::ensureRegistered();
            co_await sections.fetchDiningSections();
            m_floor = std::make_unique<FloorController>(sections, QVariant(), FloorController::Peers {});
        } else if (m_act == QLatin1String("balance")) {
            m_preOrders = std::make_unique<PreOrderController>();
            m_tab = std::make_unique<PreOrdersTab>(m_preOrders.get(), PreOrdersTab::Peers {});
            co_await m_preOrders->fetchPreOrders();
        } else if (m_act == QLatin1String("dues")) {
            m_dues = std::make_unique<CustomerDuesController>(m_api);
            co_await m_dues->load();
        } else if (m_act == QLatin1String("bound order")) {
            m_checkoutContext.table.orderId = QString::number(moneyacts::kOrderId);
            m_checkoutContext.table.orderNumber = QStringLiteral("A-71");
            m_checkoutCart.money.grandTotal = moneyacts::kTotal;
            m_checkoutCart.money.grandTotalWithOffers = moneyacts::kTotal;
            m_checkoutCart.money.collectedTotal = moneyacts::kTotal;
            m_checkoutCart.money.totalAmount = moneyacts::kTotal;
            m_checkoutCart.money.subtotal = moneyacts::kTotal;
            m_checkoutLocal = std::make_unique<LocalOrderService>(m_database, QStringLiteral("9"));
            m_checkoutPreferences = std::make_unique<Preferences>(
                QDir(QDir::homePath()).filePath(QStringLiteral("checkout_prefs.json")));
            PaymentController::Services s;
            s.cart = &m_checkoutCart;
            s.context = &m_checkoutContext;
            s.localOrders = new LocalOrderStore(m_checkoutLocal.get());
            s.preferences = m_checkoutPreferences.get();
            s.api = m_api;
            // The queue and store as the checkout's wiring gives them.
            DatabaseService* database = m_database;
            s.queuePaymentUpdate = [database](const QCborMap& update) {
                return database->savePendingPaymentRecord(update).ok();
            };
            s.store = [database] { return database; };
            m_checkout = std::make_unique<PaymentController>(std::move(s));
            // The cart panel's Online press where a gateway can collect, its
            // neighbours as the composition root wires them.
            PaymentController* checkout = m_checkout.get();
            CartActionPeers peers;
            peers.payDue = [checkout] { return checkout->handleDueBill(); };
            peers.payOnline = [checkout] { return checkout->handleOnlinePayment(); };
            peers.gatewayCollectionAvailable = [checkout] { return checkout->gatewayCollectionAvailable(); };
            peers.fetchPlacedOrderForCollection = [checkout] { return checkout->fetchPlacedOrderForCollection(); };
            peers.markOrderPaidOnlineManually = [checkout](qint64 orderId, QString amount) {
                return checkout->markOrderPaidOnlineManually(orderId, std::move(amount));
            };
            peers.markPlacedOrderPaid = [checkout] { checkout->markPlacedOrderPaid(); };
            peers.clearAllData = []() -> QCoro::Task<> { co_return; };
            m_cartActions = std::make_unique<CartActionsController>(
                nullptr, checkout, m_api, nullptr, std::move(peers), OrderPrintServices {});
        } else {
            const QVariantMap route = OrdersRoutes::orderDetailsProperties({});
            m_page = route.value(QStringLiteral("page")).value<OrderDetailsPage*>();
            m_payments = route.value(QStringLiteral("payments")).value<OrderPaymentSection*>();
            m_bills = route.value(QStringLiteral("bills")).value<OrderBillActions*>();
            co_await reload();
        }
    }

    // The screen shows the order as the back office has it now.
    QCoro::Task<> reload()
    {
        if (m_floor)
            co_await DiningSectionsController::ensureRegistered().fetchDiningSections();
        else if (m_preOrders)
            co_await m_preOrders->fetchPreOrders();
        else if (m_dues)
            co_await m_dues->load();
        else if (auto* orders = ServiceRegistry::instance().find<OrdersController>())
            co_await orders->fetchOrderDetails(moneyacts::kOrderId);
    }

    // The cashier's press by a method ("cash", "card", "online"); the
    // mark-as-paid act's "online" is the payment link's "mark as paid", the
    // bound order's "gateway" the cart panel's Online where a gateway collects.
    // The press runs on; pressing() says when it has ended.
    void press(const QString& method)
    {
        m_started = true;
        m_cancelled = false;
        clearNotice();
        if (m_act == QLatin1String("refund")) {
            m_page->requestAction(QStringLiteral("Process Refund"));
            m_bills->answerRefund(true);
        } else if (m_act == QLatin1String("mark as paid") && method == QLatin1String("online")) {
            m_payments->openPaymentLink();
            if (PaymentLinkController* link = m_payments->linkDialog()) {
                link->markAsPaid();
                link->answerMarkPaid(true);
            }
        } else if (m_payments) {
            m_payments->payNow();
            m_payments->choose(method);
        } else if (m_floor) {
            m_floor->markPaid(moneyacts::kTableId, method.toUpper());
        } else if (m_dues) {
            m_dues->confirmPayment(moneyacts::kCustomerId, method == QLatin1String("card") ? QStringLiteral("Card") : QStringLiteral("Cash"));
        } else if (m_tab) {
            m_tab->openBalanceDialog(QString::number(moneyacts::kPreOrderId));
            m_tab->collect(QString::number(moneyacts::kBalance), method == QLatin1String("card") ? 2 : 1, QString());
        } else if (m_checkout) {
            m_checkoutCart.empty = false;
            // A split is paid in cash, its division confirmed first.
            const bool split = method == QLatin1String("split");
            m_checkout->setConfirmedSplitLines(split
                    ? QList<SplitPaymentLine> { { QStringLiteral("cash"), 250.5 }, { QStringLiteral("card"), 200 } }
                    : QList<SplitPaymentLine> {});
            if (method == QLatin1String("gateway")) {
                m_cartActions->tapCard(QStringLiteral("online"));
                m_gatewayTask.emplace(m_cartActions->doPaymentAndPrint(QStringLiteral("none")));
            } else if (method == QLatin1String("card"))
                m_checkoutTask.emplace(m_checkout->handleCardPayment());
            else if (method == QLatin1String("online"))
                m_checkoutTask.emplace(m_checkout->handleOnlinePayment());
            else
                m_checkoutTask.emplace(m_checkout->handleCashPayment());
        }
    }

    // The page asks whether a queued payment is kept or withdrawn.
    bool asking() const { return m_payments ? m_payments->queuedChoiceOpen() : choice() && choice()->isOpen(); }
    void answer(const QString& choice)
    {
        m_cancelled = choice != QLatin1String("keep") && choice != QLatin1String("withdraw");
        if (m_payments)
            m_payments->answerQueuedChoice(choice);
        else if (QueuedChoice* asked = this->choice())
            asked->answer(choice);
    }
    // The floor's and the checkout's question.
    QueuedChoice* choice() const
    {
        QObject* shown = m_floor ? m_floor->queuedChoice() : m_checkout ? m_checkout->queuedChoice() : nullptr;
        return qobject_cast<QueuedChoice*>(shown);
    }

    bool pressing() const
    {
        if (!m_started)
            return false;
        if (m_act == QLatin1String("refund"))
            return m_bills->refunding();
        if (m_payments) {
            const PaymentLinkController* link = m_payments->linkDialog();
            return m_payments->paying() || (link && link->recording());
        }
        // Every end of a table payment but a cancelled question is told
        // (a withdrawal on the way is not an end), then the floor reloads.
        if (m_floor)
            return (!m_cancelled
                       && (AppSnackbar::instance().title().isEmpty()
                           || AppSnackbar::instance().title() == QLatin1String("Payment withdrawn")))
                || DiningSectionsController::ensureRegistered().isLoading();
        if (m_tab)
            return m_tab->busy();
        if (m_dues)
            return !m_dues->markingIds().isEmpty();
        return (m_checkoutTask && !m_checkoutTask->isReady()) || (m_gatewayTask && !m_gatewayTask->isReady());
    }
    // The cart panel's payment link, once it has its link, is kept as due
    // (the customer did not pay by it); whether one was open.
    bool closeLink()
    {
        PaymentLinkController* link = m_cartActions ? m_cartActions->linkDialog() : nullptr;
        if (!link || !m_cartActions->linkOpen() || link->loading())
            return false;
        link->keepAsDue();
        return true;
    }
    // The orders the checkout saved for the sync engine to send.
    int savedOrders() const
    {
        if (!m_checkoutLocal)
            return 0;
        const BoxResult<QList<OfflineOrder>> orders = m_checkoutLocal->getAllOfflineOrders();
        return orders ? int(orders->size()) : -1;
    }
    // Whether the act's screen would take a press now (its button rests).
    bool resting() const
    {
        if (m_checkout)
            return !m_checkout->paymentRunning() && m_cartActions->busyMode().isEmpty() && !m_cartActions->linkOpen();
        return !pressing();
    }

    // No notice shown; where notices are shown stays.
    static void clearNotice()
    {
        AppSnackbar& bar = AppSnackbar::instance();
        QObject* host = bar.messengerHost();
        bar.reset();
        bar.setMessengerHost(host);
    }

    // What the cashier is told: the last notice's title and text.
    static QString notice()
    {
        return AppSnackbar::instance().title() + QStringLiteral(" / ") + AppSnackbar::instance().message();
    }

    // How the act's screen shows the order: "payable" (the act is offered
    // again), "queued" (a payment waits), "refused" (the last one was
    // refused, and it is offered again), "settled" (nothing left to take).
    QString page() const
    {
        if (m_act == QLatin1String("refund"))
            return m_page && m_page->headerButtons().contains(QStringLiteral("Process Refund")) ? QStringLiteral("payable")
                                                                                                 : QStringLiteral("settled");
        if (m_payments) {
            const QVariantMap card = m_payments->card();
            if (card.contains(QStringLiteral("queued")))
                return QStringLiteral("queued");
            const bool offered = card.value(QStringLiteral("buttons")).toStringList().contains(QStringLiteral("Pay Now"));
            if (offered && card.contains(QStringLiteral("refused")))
                return QStringLiteral("refused");
            return offered ? QStringLiteral("payable") : QStringLiteral("settled");
        }
        if (m_floor) {
            for (const QVariant& section : m_floor->sections())
                for (const QVariant& table : section.toMap().value(QStringLiteral("tables")).toList())
                    if (table.toMap().value(QStringLiteral("id")).toLongLong() == moneyacts::kTableId)
                        return table.toMap().value(QStringLiteral("current_order")).isValid()
                                && !table.toMap().value(QStringLiteral("current_order")).isNull()
                            ? QStringLiteral("payable")
                            : QStringLiteral("settled");
            return QStringLiteral("no table");
        }
        if (m_tab) {
            for (const QVariant& row : m_tab->rows())
                if (row.toMap().value(QStringLiteral("key")).toString() == QString::number(moneyacts::kPreOrderId))
                    return row.toMap().value(QStringLiteral("collectLabel")).toString().isEmpty() ? QStringLiteral("settled")
                                                                                                    : QStringLiteral("payable");
            return QStringLiteral("no pre-order");
        }
        if (m_dues)
            return m_dues->entries().isEmpty() ? QStringLiteral("settled") : QStringLiteral("payable");
        return QStringLiteral("cart");
    }

    // What the act's queue holds for the sync engine.
    int queued() const
    {
        if (m_act == QLatin1String("balance"))
            return int(PendingPreOrderUpdateQueue()._readAll().size());
        const BoxResult<QVariantList> waiting = m_database->getPendingPaymentUpdates();
        return waiting ? int(waiting->size()) : -1;
    }

    // The keys of what the act's queue holds.
    QStringList queuedKeys() const
    {
        QStringList keys;
        if (m_act == QLatin1String("balance")) {
            for (const QJsonValue& entry : PendingPreOrderUpdateQueue()._readAll())
                keys << entry.toObject().value(QStringLiteral("data")).toObject().value(QStringLiteral("transaction_no")).toString();
        } else if (const BoxResult<QVariantList> waiting = m_database->getPendingPaymentUpdates()) {
            for (const QVariant& entry : *waiting)
                keys << entry.toMap().value(QStringLiteral("transaction_no")).toString();
        }
        return keys;
    }

    // One pass of the sync engine over the act's queue.
    QCoro::Task<> syncPass()
    {
        if (m_act == QLatin1String("balance")) {
            PendingPreOrderUpdateQueue queue;
            co_await queue.flush(*m_api);
        } else {
            co_await m_sync->syncPendingPaymentUpdates();
        }
    }

private:
    QString m_act;
    ApiService* m_api = nullptr;
    DatabaseService* m_database = nullptr;
    NetworkConnectivityService* m_network = nullptr;
    SyncService* m_sync = nullptr;
    bool m_opened = false;
    bool m_started = false;
    bool m_cancelled = false; // the last question was answered with neither keep nor withdraw
    // The order page's objects, owned by the registry with the page.
    OrderDetailsPage* m_page = nullptr;
    OrderPaymentSection* m_payments = nullptr;
    OrderBillActions* m_bills = nullptr;
    std::unique_ptr<FloorController> m_floor;
    std::unique_ptr<PreOrderController> m_preOrders;
    std::unique_ptr<PreOrdersTab> m_tab;
    std::unique_ptr<CustomerDuesController> m_dues;
    FakeCart m_checkoutCart;
    FakeContext m_checkoutContext;
    std::unique_ptr<LocalOrderService> m_checkoutLocal;
    std::unique_ptr<Preferences> m_checkoutPreferences;
    std::unique_ptr<PaymentController> m_checkout;
    std::optional<QCoro::Task<PaymentController::Outcome>> m_checkoutTask;
    std::unique_ptr<CartActionsController> m_cartActions;
    std::optional<QCoro::Task<bool>> m_gatewayTask;
};
