/*
 * Keeps the history of named screens and tells the QML stack through signals what to open or pop.
 * push, replace and replaceAll go through open, which applies the guards and builds the page's
 * properties, and then through emitOpen, which updates the history; showHome and showUnnamed go
 * straight to emitOpen and skip the guards. Route names, serials and back refusals sit in three
 * parallel lists that must change together. A page's serial is also its ServiceRegistry scope,
 * which pageClosed uses to delete the page's controllers.
 */
#include "AppNavigator.h"

#include "AuthController.h"
#include "PinEntryController.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QJSValue>
#include <QTimer>

// nullopt means go on. The route argument is unused: which routes are guarded is decided by
// dashboardGuard in the route table.
std::optional<QString> DashboardPermissionMiddleware::redirect(const QString&)
{
    auto* auth = ServiceRegistry::instance().find<AuthController>();
    if (!auth)
        return QStringLiteral("/login");
    if (!auth->user() || !auth->user()->hasPermission(QStringLiteral("dashboard")))
        return QStringLiteral("/menu");
    return std::nullopt;
}

AppNavigator::AppNavigator(QObject* parent)
    : QObject(parent)
{
}

void AppNavigator::follow(AuthController* auth)
{
    connect(auth, &AuthController::navigationRequested, this,
        [this](const QString& route, const QVariantMap& arguments, bool replaceAllPages) {
            // An empty map is passed on as an invalid QVariant, so the route sees the same as a
            // call without arguments.
            const QVariant args = arguments.isEmpty() ? QVariant() : QVariant(arguments);
            if (replaceAllPages)
                replaceAll(route, args);
            else
                replace(route, args);
        });
}

void AppNavigator::follow(PinEntryController* pin)
{
    connect(pin, &PinEntryController::navigationRequested, this,
        [this](const QString& route) { push(route); });
}

void AppNavigator::showHome(const QString& url, const QVariantMap& properties)
{
    emitOpen(QStringLiteral("/"), url, properties, QStringLiteral("fade"),
        AppRoutes::defaultDurationMs, Mode::ReplaceAll);
}

// The entry is stored under an empty name, so currentRoute is empty while this screen is on top.
void AppNavigator::showUnnamed(const QString& url, const QVariantMap& properties)
{
    emitOpen(QString(), url, properties, QStringLiteral("fade"), AppRoutes::defaultDurationMs,
        Mode::ReplaceAll);
}

bool AppNavigator::push(const QString& route, const QVariant& arguments)
{
    return open(route, arguments, Mode::Push);
}

bool AppNavigator::replace(const QString& route, const QVariant& arguments)
{
    // With no entry to replace, the QML stack is told to push instead.
    return open(route, arguments, m_history.isEmpty() ? Mode::Push : Mode::Replace);
}

bool AppNavigator::replaceAll(const QString& route, const QVariant& arguments)
{
    return open(route, arguments, Mode::ReplaceAll);
}

// Looks at the entries from depth up to the top, which are the ones a pop would remove. One
// refusal among them blocks the whole move.
bool AppNavigator::refusesBackFrom(int depth) const
{
    for (int i = depth; i < m_holdsBack.size(); ++i) {
        if (m_holdsBack.at(i)) {
            qInfo().noquote() << QStringLiteral("[Navigator] %1 cannot be left by going back")
                                     .arg(m_history.at(i));
            return true;
        }
    }
    return false;
}

void AppNavigator::pop()
{
    // The last remaining entry is never popped, so the stack cannot become empty this way.
    if (m_history.size() < 2 || refusesBackFrom(int(m_history.size()) - 1))
        return;
    m_history.removeLast();
    m_serials.removeLast();
    m_holdsBack.removeLast();
    emit popRequested(1);
    emit historyChanged();
}

bool AppNavigator::popTo(const QString& route)
{
    // Example: with [/menu, /orders, /tables-list], popTo("/menu") finds index 0 and count 2,
    // checks entries 1 and 2 for a refusal, then cuts the lists to one entry and asks QML to pop
    // two. If the route is already on top, it returns true without any signal.
    const int at = int(m_history.lastIndexOf(route));
    if (at < 0)
        return false;
    const int count = int(m_history.size()) - 1 - at;
    if (count == 0)
        return true;
    if (refusesBackFrom(at + 1))
        return false;
    m_history.resize(at + 1);
    m_serials.resize(at + 1);
    m_holdsBack.resize(at + 1);
    emit popRequested(count);
    emit historyChanged();
    return true;
}

bool AppNavigator::open(const QString& requested, const QVariant& passed, Mode mode)
{
    // A screen's JavaScript object ({ customerId: id }) comes as a QJSValue;
    // the routes read maps and lists.
    const QVariant arguments = passed.metaType() == QMetaType::fromType<QJSValue>()
        ? passed.value<QJSValue>().toVariant()
        : passed;
    QString route = requested;
    const RoutePage* page = AppRoutes::find(route);
    // The guard may swap the route, so the page is looked up again. Later checks then apply to the
    // screen that will really open.
    if (page && page->dashboardGuard) {
        if (const auto target = DashboardPermissionMiddleware::redirect(route)) {
            route = *target;
            page = AppRoutes::find(route);
        }
    }
    // Runs on the route left after the guard. Replacing everything leaves no earlier screen
    // beneath the login to go back to. Unknown names skip this check and are reported below.
    if (page && m_access && !m_access(route)) {
        qInfo().noquote() << QStringLiteral("[Navigator] %1 needs a staff login - opening /login")
                                 .arg(route);
        route = QStringLiteral("/login");
        mode = Mode::ReplaceAll;
        page = AppRoutes::find(route);
    }
    if (!page) {
        qWarning().noquote() << QStringLiteral("[Navigator] Unknown route: ") + requested;
        emit unknownRoute(requested);
        return false;
    }
    // The current screen can refuse to be left for the given route, whatever the mode, and this
    // includes redirects to /login.
    if (const RoutePage* here = AppRoutes::find(currentRoute());
        here && here->screen.givesWayTo && !here->screen.givesWayTo(route)) {
        qInfo().noquote() << QStringLiteral("[Navigator] %1 stays: %2 waits").arg(currentRoute(), route);
        return false;
    }
    // The serial is only read here; emitOpen takes the same number and advances the counter.
    // Setting it as the scope now makes controllers registered by the properties callback belong
    // to the new page, so nothing may open another page in between.
    const quint64 serial = m_nextSerial;
    ServiceRegistry& registry = ServiceRegistry::instance();
    const quint64 outer = registry.scope();
    registry.setScope(serial);
    QVariantMap properties;
    if (page->screen.properties)
        properties = page->screen.properties(arguments);
    const bool holdsBack = page->screen.refusesBack && page->screen.refusesBack(arguments);
    emitOpen(page->name, page->screen.url, properties, AppRoutes::transitionName(*page),
        AppRoutes::durationOf(*page), mode, holdsBack);
    // The previous scope is restored rather than reset, because open can be called while another
    // page is being built.
    registry.setScope(outer);
    return true;
}

void AppNavigator::emitOpen(const QString& route, const QString& url,
    const QVariantMap& properties, const QString& transition, int duration, Mode mode,
    bool holdsBack)
{
    const quint64 serial = m_nextSerial++;
    switch (mode) {
    case Mode::Push:
        break;
    case Mode::Replace:
        if (!m_history.isEmpty()) {
            m_history.removeLast();
            m_serials.removeLast();
            m_holdsBack.removeLast();
        }
        break;
    case Mode::ReplaceAll:
        m_history.clear();
        m_serials.clear();
        m_holdsBack.clear();
        break;
    }
    // The history is updated before openRequested, so a handler that reads currentRoute already
    // sees the new entry.
    m_history.append(route);
    m_serials.append(serial);
    m_holdsBack.append(holdsBack);
    ServiceRegistry& registry = ServiceRegistry::instance();
    const quint64 outer = registry.scope();
    // Handlers connected directly run inside the emit, so controllers they register while building
    // the page fall under its serial.
    registry.setScope(serial);
    emit openRequested(QVariantMap { { QStringLiteral("serial"), serial },
                           { QStringLiteral("route"), route }, { QStringLiteral("url"), url },
                           { QStringLiteral("properties"), properties },
                           { QStringLiteral("transition"), transition },
                           { QStringLiteral("duration"), duration } },
        mode);
    registry.setScope(outer);
    emit historyChanged();
}

void AppNavigator::pageClosed(quint64 serial)
{
    // After the page's items are gone: their bindings still read the
    // controllers while they are torn down.
    QTimer::singleShot(0, this, [this, serial] {
        const int removed = ServiceRegistry::instance().removeScope(serial);
        if (removed > 0)
            qInfo().noquote()
                << QStringLiteral("[Navigator] Route closed: %1 controller(s) deleted").arg(removed);
        emit pageGone();
    });
}
