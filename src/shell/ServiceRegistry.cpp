#include "ServiceRegistry.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <algorithm>
#include <utility>
#include <vector>

ServiceRegistry& ServiceRegistry::instance()
{
    static ServiceRegistry registry;
    return registry;
}

ServiceRegistry::~ServiceRegistry()
{
    reset();
}

void ServiceRegistry::start(Entry& entry)
{
    entry.order = m_nextOrder++;
    if (entry.holder.init)
        entry.holder.init();
    exposeToQml(entry);
}

// What a lazy service registers while it is made and started lives as long
// as the service: a service of the whole run first asked for while a route's
// screen is built must not leave its parts to that route, which would delete
// them under it when the screen goes.
void ServiceRegistry::make(Entry& entry)
{
    const quint64 outer = std::exchange(m_scope, entry.scopes.value(0, 0));
    entry.holder = entry.factory();
    entry.factory = nullptr;
    if (entry.holder.object)
        start(entry);
    m_scope = outer;
}

void ServiceRegistry::exposeToQml(const Entry& entry)
{
    if (m_engine && !entry.qmlName.isEmpty() && entry.holder.qobject) {
        QQmlEngine::setObjectOwnership(entry.holder.qobject, QQmlEngine::CppOwnership);
        m_engine->rootContext()->setContextProperty(entry.qmlName, entry.holder.qobject);
    }
}

bool ServiceRegistry::removeKey(const Key& key, bool force)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return false;
    if (it->second.permanent && !force)
        return false;
    Entry entry = std::move(it->second);
    m_entries.erase(it);
    if (m_engine && !entry.qmlName.isEmpty() && entry.holder.qobject)
        m_engine->rootContext()->setContextProperty(entry.qmlName, nullptr);
    if (entry.holder.close)
        entry.holder.close();
    destroyHolder(entry.holder);
    return true;
}

void ServiceRegistry::reset()
{
    std::vector<std::pair<quint64, Key>> keys;
    for (const auto& [key, entry] : m_entries)
        keys.emplace_back(entry.order, key);
    // Created ones newest first, so later services go before what they use.
    std::sort(
        keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [order, key] : keys)
        removeKey(key, true);
}

int ServiceRegistry::removeScope(quint64 scope)
{
    if (scope == 0)
        return 0;
    std::vector<Key> keys;
    for (auto& [key, entry] : m_entries) {
        if (entry.permanent || !entry.scopes.removeOne(scope))
            continue;
        if (entry.scopes.isEmpty())
            keys.push_back(key);
    }
    int removed = 0;
    for (const Key& key : keys)
        removed += removeKey(key, false) ? 1 : 0;
    return removed;
}

void ServiceRegistry::attachEngine(QQmlEngine* engine)
{
    m_engine = engine;
    for (const auto& [key, entry] : m_entries)
        exposeToQml(entry);
}

QObject* ServiceRegistry::lookup(const QString& qmlName)
{
    for (auto& [key, entry] : m_entries) {
        if (entry.qmlName == qmlName) {
            if (!entry.holder.object && entry.factory)
                make(entry);
            return entry.holder.qobject;
        }
    }
    return nullptr;
}
