/*
 * Keeps the list of settings screens and the state of the one that is open. The entries are fixed
 * when the controller is made; open() builds the chosen screen's properties in the registry scope
 * saved at construction, then publishes index, address and properties through one signal.
 * closeScreen() returns to the state with nothing open, where the index is -1.
 */
#include "SettingsHubController.h"

#include "DeliveryRoutes.h"
#include "AppStateController.h"
#include "ItemsRoutes.h"
#include "SettingsRoutes.h"
#include "ServiceRegistry.h"

QList<SettingsHubController::Entry> SettingsHubController::builtScreens()
{
    const auto routed = [](const char* route) {
        // A route missing from the table gives an empty screen; its entry is still listed.
        const RoutePage* page = AppRoutes::find(QLatin1String(route));
        return page ? page->screen : RouteScreen {};
    };
    QList<Entry> entries {
        { QStringLiteral("POS Settings"), QStringLiteral("Menu look, auto print, buttons and categories"),
            QStringLiteral("🛒"),
            AppRoutes::screen(QStringLiteral("qrc:/Brelvo/Settings/qml/PosSettingsScreen.qml"),
                &SettingsRoutes::posSettingsProperties) },
        { QStringLiteral("Printers"), QStringLiteral("Receipt and kitchen printers, test prints"),
            QStringLiteral("🖨"), routed("/printer-settings") },
        { QStringLiteral("Payment Integrations"), QStringLiteral("Card terminals and payment providers"),
            QStringLiteral("💳"), routed("/payment-settings") },
        { QStringLiteral("Category Layout"),
            QStringLiteral("Category bars and their order on the selling screen"), QStringLiteral("▦"),
            AppRoutes::screen(QStringLiteral("qrc:/Brelvo/Items/qml/CategoryLayoutScreen.qml"),
                &ItemsRoutes::categoryLayoutProperties) },
    };
    entries.append({ QStringLiteral("About"), QStringLiteral("Version, updates and business details"),
        QStringLiteral("ℹ"), routed("/about-application") });
    return entries;
}

SettingsHubController::SettingsHubController(QObject* parent)
    : QObject(parent)
    , m_entries(builtScreens())
    // Made while the route builds its page: the screens' controllers go with it.
    , m_scope(ServiceRegistry::instance().scope())
{
}

QVariantList SettingsHubController::entryList() const
{
    QVariantList list;
    for (const Entry& e : m_entries)
        list.append(QVariantMap { { QStringLiteral("title"), e.title },
            { QStringLiteral("description"), e.description }, { QStringLiteral("icon"), e.icon } });
    return list;
}

// Ignores an index outside the list, and the one already open, so choosing it again does not build
// its properties a second time. With five entries, 4 is the last valid index.
void SettingsHubController::open(int index)
{
    if (index < 0 || index >= m_entries.size() || index == m_current)
        return;
    const Entry& entry = m_entries.at(index);
    ServiceRegistry& registry = ServiceRegistry::instance();
    // The saved scope is active only while the properties are made, so the controllers registered
    // then belong to this page. The outer scope is put back before the signal, whose handlers may
    // register objects of their own.
    const quint64 outer = registry.scope();
    registry.setScope(m_scope);
    m_properties = entry.screen.properties ? entry.screen.properties(QVariant()) : QVariantMap();
    registry.setScope(outer);
    m_url = entry.screen.url;
    m_current = index;
    emit currentChanged();
}

void SettingsHubController::closeScreen()
{
    if (m_current < 0)
        return;
    m_current = -1;
    m_url.clear();
    m_properties.clear();
    emit currentChanged();
}

// The title must match exactly, case included; an unknown one changes nothing.
void SettingsHubController::openTitled(const QString& title)
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).title == title)
            open(i);
}
