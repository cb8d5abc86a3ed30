/*
 * Builds the navigation bar's items from the store settings and application state, and turns a tap
 * on one of them into a navigator call. Each controller keeps its own items, logo and shown flags,
 * while the selected index lives in one process-wide object, so a change made through one bar
 * notifies the others too. Items are rebuilt when AppStateController reports a change. QML is
 * expected to set the navigator before calling firstFrame, which matches the current route to an
 * item and then starts waiting for restored orders.
 */
#include "AppBarController.h"

#include "AppBarSeats.h"
#include "AppNavigator.h"
#include "AppStateController.h"
#include "AuthController.h"
#include "Clock.h"
#include "MqttService.h"
#include "OrderMqttHandler.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "UserProfileController.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

// The incoming-orders panel the bar opens.
Q_IMPORT_QML_PLUGIN(Brelvo_FeedsPlugin)

namespace {

// The one selection of every bar in the navigation history.
class SharedSelection : public QObject {
    Q_OBJECT
public:
    // Created on first use and kept until the program ends, so the index outlives each bar that
    // connects to it.
    static SharedSelection& instance()
    {
        static SharedSelection selection;
        return selection;
    }
    int index = -1;
    // Equal values stop here, so a bar that repeats the current selection does not make the others
    // re-read it.
    void set(int value)
    {
        if (index == value)
            return;
        index = value;
        emit changed();
    }
signals:
    void changed();
};

// The "route" key is read back by navigateTo and updateSelectionFromRoute, so renaming it here
// breaks both.
QVariantMap item(const QString& label, const QString& icon, const QString& route)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("icon"), icon },
        { QStringLiteral("route"), route } };
}

// Outlet types that get the retail logo in rebuildItems; any other type, an empty one included,
// gets the fnb logo.
const QStringList kRetailLogoTypes = { QStringLiteral("salon"), QStringLiteral("apparel"),
    QStringLiteral("dry_fruit_shop"), QStringLiteral("grocery_store"),
    QStringLiteral("electronics_store") };
} // namespace

AppBarController::AppBarController(QObject* parent)
    : QObject(parent)
{
    // The state must exist before rebuildItems runs, because that method dereferences m_state
    // unchecked. A newly made one is registered as permanent: this constructor may run while the
    // navigator has a page's scope set, and that scope's registrations are removed when the page
    // closes.
    m_state = registry().find<AppStateController>();
    if (!m_state) {
        m_state = registry().put(new AppStateController, { .permanent = true });
    }
    connect(m_state, &AppStateController::changed, this, &AppBarController::rebuildItems);
    // Only the index is shared. Each bar forwards the change as its own selectionChanged but keeps
    // its own m_selectionShown.
    connect(&SharedSelection::instance(), &SharedSelection::changed, this,
        &AppBarController::selectionChanged);
    rebuildItems();

    auto* auth = registry().find<AuthController>();
    m_profile = new UserProfileController(auth, this);
    if (auth)
        connect(auth, &AuthController::changed, this, &AppBarController::userChanged);

    m_network = registry().find<NetworkChangeSource>();
    // A source found in the registry is used as it is; only one created here is owned by this bar
    // and started by it.
    if (!m_network) {
        m_network = NetworkChangeSource::createDefault(this);
        m_network->start();
    }
    // If the first reading throws, m_connected keeps its initial true, and the connection made
    // below still delivers later changes.
    try {
        setConnected(m_network->currentKinds());
    } catch (const std::exception& error) {
        qInfo().noquote() << QStringLiteral("Could not check connectivity status: ")
                + QString::fromUtf8(error.what());
    }
    connect(m_network, &NetworkChangeSource::changed, this, &AppBarController::setConnected);
}

AppBarController::~AppBarController() = default;

void AppBarController::setNavigator(AppNavigator* navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    emit navigatorChanged();
}

void AppBarController::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

QString AppBarController::clockIn() const
{
    const auto* auth = registry().find<AuthController>();
    return auth ? auth->loginAtFormatted() : QString();
}

int AppBarController::selectedIndex() const { return SharedSelection::instance().index; }

// The path is resolved against the program's directory, not the working directory, so the result
// does not depend on where the program was started from.
QString AppBarController::installedImage(const QString& path)
{
    const QFileInfo file(QCoreApplication::applicationDirPath() + QLatin1Char('/') + path);
    return file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath()).toString() : QString();
}

void AppBarController::resetSharedSelection() { SharedSelection::instance().set(-1); }

// An item's index is just its position in the finished list, so it shifts with the settings.
// Orders is index 2 normally, but index 1 in QSR mode, where Customers is left out. POS is added
// first in every case, which navigateTo relies on.
void AppBarController::rebuildItems()
{
    const bool qsr = StoreInfoManager::isQsrMode();
    const QString outlet = StoreInfoManager::outletType();
    const bool salon = outlet == QLatin1String("salon");
    QVariantList items;
    items << item(QStringLiteral("POS"), QStringLiteral("🛒"), QStringLiteral("/menu"));
    if (!qsr)
        items << item(QStringLiteral("Customers"), QStringLiteral("👥"),
            QStringLiteral("/people-screen"));
    items << item(QStringLiteral("Orders"), QStringLiteral("🧾"), QStringLiteral("/orders"));
    // A salon gets the seat item even when the state reports no dining tables.
    if (salon || m_state->hasDiningTables())
        items << item(StoreInfoManager::seatLabelPlural(),
            salon ? QStringLiteral("💺") : QStringLiteral("🍽"), QStringLiteral("/tables-list"));
    if (m_state->inventoryAdvancedEnabled() && m_state->hasProductionPlans() && !qsr)
        items << item(QStringLiteral("Production"), QStringLiteral("🧾"),
            QStringLiteral("/production-plans"));
    const QString logo = installedImage(kRetailLogoTypes.contains(outlet)
            ? QStringLiteral("assets/images/kavrin/retail/logo.png")
            : QStringLiteral("assets/images/kavrin/fnb/logo.png"));
    // The signal serves both items and logoSource, so it is skipped only when neither has changed.
    // This keeps unrelated state changes from making QML rebuild its delegates.
    if (items == m_items && logo == m_logo)
        return;
    m_items = items;
    m_logo = logo;
    emit itemsChanged();
}

// When both the index and the flag change, selectionChanged fires twice: first through the shared
// object, while the flag still has its old value, and then here.
void AppBarController::setSelection(int index, bool shown)
{
    SharedSelection::instance().set(index);
    if (m_selectionShown != shown) {
        m_selectionShown = shown;
        emit selectionChanged();
    }
}

// Without a navigator the route is empty and matches no item, so the result is -1 and hidden, the
// same as for a screen that is not on the bar.
void AppBarController::updateSelectionFromRoute()
{
    const QString route = m_navigator ? m_navigator->currentRoute() : QString();
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).toMap().value(QStringLiteral("route")).toString() == route) {
            setSelection(i, true);
            return;
        }
    }
    setSelection(-1, false);
}

void AppBarController::navigateTo(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    const QVariantMap target = m_items.at(index).toMap();
    const QString route = target.value(QStringLiteral("route")).toString();
    qInfo().noquote() << QStringLiteral("🔘 Navigation button clicked: %1 (index: %2)")
                             .arg(target.value(QStringLiteral("label")).toString())
                             .arg(index);
    qInfo().noquote() << QStringLiteral("🔘 Route: ") + route;
    setSelection(index, true);
    if (!m_navigator)
        return;

    // Only the POS item has conditions to meet before it opens. A salon with no chair chosen is
    // sent to the chair list instead, and the method ends there.
    if (index == 0 && route == QLatin1String("/menu")) {
        auto* seats = registry().find<AppBarSeats>();
        if (StoreInfoManager::outletType() == QLatin1String("salon")) {
            if (!seats || !seats->hasTableService() || seats->tableDisplay().isEmpty()) {
                qInfo().noquote()
                    << QStringLiteral("💺 Salon POS: no chair selected — navigating to chair list");
                m_navigator->push(QStringLiteral("/tables-list"));
                return;
            }
        } else if (seats && seats->hasServiceSelection()
            && seats->selectedService() == QLatin1String("DINEIN") && seats->hasTableService()
            && seats->tableDisplay().isEmpty()) {
            qInfo().noquote()
                << QStringLiteral("🔄 DINEIN selected but no table - resetting to TAKEAWAY");
            // A dine-in sale without a table is turned into takeaway, and control then falls
            // through so that the POS screen still opens.
            seats->selectService(QStringLiteral("TAKEAWAY"));
            seats->clearTableBinding();
        }
    }

    const QString current = m_navigator->currentRoute();
    if (current == route)
        return;
    // Keeps /menu as the base with at most one bar screen above it. From /menu, Orders is pushed,
    // giving [/menu, /orders]; Customers then replaces it, giving [/menu, /people-screen]; POS
    // pops back to [/menu]. When popTo returns false, because /menu is not in the history or an
    // entry above it refuses, the history is rebuilt with /menu alone.
    if (route == QLatin1String("/menu")) {
        if (!m_navigator->popTo(route))
            m_navigator->replaceAll(route);
    } else if (current == QLatin1String("/menu")) {
        m_navigator->push(route);
    } else {
        m_navigator->replace(route);
    }
}

// One kind other than None is enough to count as connected; an empty list means disconnected.
void AppBarController::setConnected(const ConnectionKinds& kinds)
{
    bool connected = false;
    for (ConnectionKind kind : kinds)
        connected = connected || kind != ConnectionKind::None;
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit connectedChanged();
}

// Call this once per bar, since each call adds another connection. The direct call at the end
// covers a flag that was set before the connection existed.
void AppBarController::firstFrame()
{
    updateSelectionFromRoute();
    m_orders = registry().find<OrderMqttHandler>();
    if (!m_orders)
        return;
    connect(m_orders, &OrderMqttHandler::countsChanged, this, &AppBarController::watchRestoredOrders);
    watchRestoredOrders();
}

// The first bar on screen that sees the flag clears it, so the panel opens once.
void AppBarController::watchRestoredOrders()
{
    // A hidden bar leaves the flag set, so a visible bar can take it, and looks again at the next
    // countsChanged.
    if (m_restoredHandled || !m_orders || !m_orders->pendingOrdersAutoOpen() || !m_shown)
        return;
    // Marked as handled and disconnected before the flag is cleared, so a countsChanged raised by
    // the clearing cannot lead back in here.
    m_restoredHandled = true;
    disconnect(m_orders, &OrderMqttHandler::countsChanged, this, nullptr);
    m_orders->clearPendingOrdersAutoOpen();
    Clock::instance().schedule(kRestoredOpenDelayMs, this, [this] { openRestoredOrders(); });
}

void AppBarController::openRestoredOrders()
{
    // The bar may have been hidden during the 800 ms delay, so visibility is tested again.
    if (m_shown)
        emit incomingOrdersPanelRequested();
}

#include "AppBarController.moc"
