#include "SettingsShellController.h"

#include "ServiceRegistry.h"
#include "ThemeController.h"

SettingsShellController::SettingsShellController(
    EntrySource entries, ThemeController* theme, QObject* parent)
    : QObject(parent)
    , m_source(std::move(entries))
    , m_theme(theme)
    // Made while the route builds its page: the pages' controllers go with it.
    , m_scope(ServiceRegistry::instance().scope())
{
    if (m_source)
        m_entries = m_source();
    if (theme)
        connect(theme, &ThemeController::themeModeChanged, this, &SettingsShellController::rebuild);
    if (!m_entries.isEmpty())
        show(m_entries.first().page, m_entries.first().title);
}

QVariantList SettingsShellController::entryList() const
{
    QVariantList list;
    for (const SettingsEntry& e : m_entries)
        list.append(QVariantMap { { QStringLiteral("title"), e.title }, { QStringLiteral("icon"), e.icon } });
    return list;
}

QStringList SettingsShellController::titles() const
{
    QStringList out;
    for (const SettingsEntry& e : m_entries)
        out << e.title;
    return out;
}

void SettingsShellController::select(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    if (index != m_selected) {
        m_selected = index;
        emit selectedIndexChanged();
    }
    rebuild();
}

void SettingsShellController::rebuild()
{
    if (m_source) {
        m_entries = m_source();
        emit entriesChanged();
    }
    if (m_entries.isEmpty())
        return;
    // The list shortens when the outlet type changes while Settings is open.
    if (m_selected >= m_entries.size()) {
        m_selected = int(m_entries.size()) - 1;
        emit selectedIndexChanged();
    }
    const SettingsEntry& entry = m_entries.at(m_selected);
    // The same entry keeps its page; another one gets a fresh page.
    if (entry.title != m_shownTitle)
        show(entry.page, entry.title);
}

void SettingsShellController::goBack()
{
    emit navigationRequested(QStringLiteral("/menu"));
}

void SettingsShellController::openSubPage(const QString& name)
{
    const auto it = m_subPages.constFind(name);
    if (it != m_subPages.constEnd())
        show(*it, QString());
}

void SettingsShellController::closeSubPage()
{
    if (m_entries.isEmpty() || !m_shownTitle.isEmpty())
        return;
    show(m_entries.at(m_selected).page, m_entries.at(m_selected).title);
}

void SettingsShellController::show(const SettingsPage& page, const QString& title)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    const quint64 outer = registry.scope();
    registry.setScope(m_scope);
    m_properties = page.properties ? page.properties() : QVariantMap();
    registry.setScope(outer);
    m_page = page;
    m_shownTitle = title;
    emit pageChanged();
}
