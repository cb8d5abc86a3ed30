/*
 * Builds the drawer's rows in two passes and carries out a tapped one. The constructor calls
 * build(), which lists the rows in display order in m_fixed and leaves placeholders where a row
 * depends on the application state. rebuildReactive() then turns that list into m_entries, the
 * list the drawer shows, and runs again on each state change. activate() takes an index into
 * m_entries, not m_fixed. The highlighted route comes from both taps and the navigator's history,
 * and both pass through setCurrentRoute().
 */
#include "DrawerController.h"

#include "AppBarController.h"
#include "AppConfig.h"
#include "AppNavigator.h"
#include "AppSnackbar.h"
#include "AppStateController.h"
#include "AuthController.h"
#include "EnvironmentConfig.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "TillController.h"
#include "TillSheets.h"
#include "UserProfileController.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace {

// Key that marks a placeholder in m_fixed. Maps made by entry() lack it, which is how
// rebuildReactive() tells finished rows from slots still to be decided.
const QString kReactive = QStringLiteral("reactive");

QVariantMap entry(const QString& label, const QString& icon, const QString& route,
    const QString& action = QStringLiteral("push"))
{
    // What names the row in the list: an entry that comes or goes while
    // the drawer is up moves no other row.
    const QString key = route.isEmpty() ? action : route;
    // Petty Cash has no route, so its key is "pettyCash"; Orders gets the key "/orders".
    return { { QStringLiteral("label"), label }, { QStringLiteral("icon"), icon },
        { QStringLiteral("route"), route }, { QStringLiteral("action"), action },
        { QStringLiteral("key"), key } };
}
QVariantMap reactive(const QString& which) { return { { kReactive, which } }; }
} // namespace

// The state pointer is set before build() runs, because build() ends in rebuildReactive(), which
// reads it. Without a registered state controller the drawer still builds, on the defaults chosen
// there, but no later change updates it.
DrawerController::DrawerController(QObject* parent)
    : QObject(parent)
{
    auto* auth = registry().find<AuthController>();
    m_profile = new UserProfileController(auth, this);
    m_state = registry().find<AppStateController>();
    if (m_state)
        connect(m_state, &AppStateController::changed, this, &DrawerController::rebuildReactive);
    // The sheet opens over the application root, not over this drawer.
    connect(this, &DrawerController::pettyCashRequested, this,
        [] { TillSheets::instance().showPettyCash(); });
    build();
}

// Takes over the new navigator's route at once, then follows its history. Null is accepted: the
// last route stays marked, and rows that need navigation only change the mark.
void DrawerController::setNavigator(AppNavigator* navigator)
{
    if (m_navigator == navigator)
        return;
    // Drops every connection from the old navigator to this object, so its history can no longer
    // move the mark.
    if (m_navigator)
        disconnect(m_navigator, nullptr, this, nullptr);
    m_navigator = navigator;
    if (m_navigator) {
        setCurrentRoute(m_navigator->currentRoute());
        connect(m_navigator, &AppNavigator::historyChanged, this,
            [this] { setCurrentRoute(m_navigator->currentRoute()); });
    }
    emit navigatorChanged();
}

QString DrawerController::logoSource() const
{
    return AppBarController::installedImage(QStringLiteral("assets/images/kavrin/fnb/logo.png"));
}

QString DrawerController::appVersion() const { return QCoreApplication::applicationVersion(); }

void DrawerController::build()
{
    const auto* auth = registry().find<AuthController>();
    // False without an auth controller or a user, so the rows guarded by a permission are left out
    // when nobody is logged in.
    auto may = [auth](const char* permission) {
        return auth && auth->user() && auth->hasPermission(QLatin1String(permission));
    };
    QVariantList e;
    if (may("dashboard"))
        e << entry(QStringLiteral("Home"), QStringLiteral("🏠"), QStringLiteral("/dashboard"));
    // Added without a permission check. It uses "replaceAll" where the other screens use the
    // default "push".
    e << entry(QStringLiteral("POS"), QStringLiteral("🛒"), QStringLiteral("/menu"),
        QStringLiteral("replaceAll"));
    e << entry(QStringLiteral("Orders"), QStringLiteral("🧾"), QStringLiteral("/orders"));
    if (AppConfig::deliveryMode() == QLatin1String("shiprocket") || AppConfig::deliveryScreenEnabled())
        e << entry(QStringLiteral("Delivery Orders"), QStringLiteral("🚚"),
            QStringLiteral("/delivery-orders"));
    // Slots keep the place of rows that may come and go, so Reservations and Tables land between
    // the orders and Items whenever they appear.
    e << reactive(QStringLiteral("reservations")) << reactive(QStringLiteral("tables"));
    e << entry(QStringLiteral("Items"), QStringLiteral("📦"), QStringLiteral("/items-list"));
    e << reactive(QStringLiteral("production"));
    if (may("inventory/incoming-transfers"))
        e << entry(QStringLiteral("Stock Receiving"), QStringLiteral("📥"),
            QStringLiteral("/stock-issues"));
    if (may("sales-report"))
        e << entry(QStringLiteral("Sales Report"), QStringLiteral("📈"), QStringLiteral("/reports"));
    if (may("items-report"))
        e << entry(QStringLiteral("Item Report"), QStringLiteral("📊"), QStringLiteral("/item-reports"));
    if (may("counter-sales-report"))
        e << entry(QStringLiteral("Counter Report"), QStringLiteral("🧮"),
            QStringLiteral("/counter-sales-report"));
    e << entry(QStringLiteral("Stock Report"), QStringLiteral("🗃"),
        QStringLiteral("/location-stock-report"));
    e << entry(QStringLiteral("End Shift Report"), QStringLiteral("🕔"),
        QStringLiteral("/end-shift-report"));
    const auto* till = registry().find<TillController>();
    // Needs both the store setting and an open till session at this moment. The row is part of
    // m_fixed, so a later state change does not reconsider it.
    if (StoreInfoManager::tillManagementEnabled() && till && till->hasActiveSession())
        e << entry(QStringLiteral("Petty Cash"), QStringLiteral("💵"), QString(),
            QStringLiteral("pettyCash"));
    e << entry(QStringLiteral("Print Labels"), QStringLiteral("🏷"), QStringLiteral("/label-printing"));
    // A divider is a row too and takes up an index, but activate() has no action for it.
    e << entry(QString(), QString(), QString(), QStringLiteral("divider"));
    // The route here is only a marker for key and highlight; activate() goes by the action and
    // does not hand it to the navigator.
    e << entry(QStringLiteral("Admin Console"), QStringLiteral("🌐"),
        QStringLiteral("__admin_console__"), QStringLiteral("adminConsole"));
    e << entry(QStringLiteral("Language"), QStringLiteral("🌍"), QStringLiteral("/language"));
    e << entry(QStringLiteral("Settings"), QStringLiteral("⚙"), QStringLiteral("/settings"));
    m_fixed = e;
    rebuildReactive();
}

// The three entries that follow the application state while shown.
void DrawerController::rebuildReactive()
{
    // Read again on each run, so a state change also picks up a changed outlet type or mode.
    const QString outlet = StoreInfoManager::outletType();
    const bool salon = outlet == QLatin1String("salon");
    const bool qsr = StoreInfoManager::isQsrMode();
    QVariantList out;
    for (const QVariant& v : std::as_const(m_fixed)) {
        const QString which = v.toMap().value(kReactive).toString();
        if (which.isEmpty()) {
            out << v;
        } else if (which == QLatin1String("reservations")) {
            // Without a state controller the reservation add-on counts as present, whereas tables
            // and production plans below count as absent. A salon needs no add-on, but
            // quick-service mode removes the row even for a salon.
            const bool addOn = !m_state || m_state->tableReservationEnabled();
            if (!StoreInfoManager::hidesReservationsMenu() && !qsr && (salon || addOn))
                out << entry(salon ? QStringLiteral("Appointments") : QStringLiteral("Reservations"),
                    QStringLiteral("📅"), QStringLiteral("/appointments"));
        } else if (which == QLatin1String("tables")) {
            // A salon gets its seats row whatever the table flag says; other outlets need dining
            // tables. Quick-service mode plays no part here.
            if (salon || (m_state && m_state->hasDiningTables()))
                out << entry(StoreInfoManager::seatLabelPlural(),
                    salon ? QStringLiteral("💺") : QStringLiteral("🍽"), QStringLiteral("/tables-list"));
        } else if (m_state && m_state->inventoryAdvancedEnabled() && m_state->hasProductionPlans()
            && !qsr) {
            out << entry(QStringLiteral("Production Plans"), QStringLiteral("🏭"),
                QStringLiteral("/production-plans"));
        }
    }
    // State changes that leave the rows as they were stop here, so the view is not told to rebuild
    // its list for nothing.
    if (out == m_entries)
        return;
    m_entries = out;
    emit entriesChanged();
}

void DrawerController::setCurrentRoute(const QString& route)
{
    if (m_currentRoute == route)
        return;
    m_currentRoute = route;
    emit currentRouteChanged();
}

void DrawerController::activate(int index)
{
    // Also catches an index from before the list became shorter.
    if (index < 0 || index >= m_entries.size())
        return;
    const QVariantMap e = m_entries.at(index).toMap();
    const QString route = e.value(QStringLiteral("route")).toString();
    const QString action = e.value(QStringLiteral("action")).toString();
    // Marked before the action runs, and even when there is no navigator. Petty Cash has an empty
    // route, so tapping it clears the mark.
    setCurrentRoute(route);
    // The two actions that need no navigator are tested first; the null check after them guards
    // only the navigation calls.
    if (action == QLatin1String("pettyCash"))
        emit pettyCashRequested();
    else if (action == QLatin1String("adminConsole"))
        openAdminConsole();
    else if (!m_navigator)
        return;
    else if (action == QLatin1String("replaceAll"))
        m_navigator->replaceAll(route);
    else if (action == QLatin1String("push"))
        m_navigator->push(route);
}

void DrawerController::openAdminConsole()
{
    const QString address = QStringLiteral("https://") + EnvironmentConfig::adminConsoleDomain();
    // openUrl() returns false when the system could not hand the address to a browser; the message
    // then shows the address so that it can be typed elsewhere.
    if (!QDesktopServices::openUrl(QUrl(address)))
        AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Could not open admin console: ") + address, AppSnackbar::displayMs);
}
