#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <typeindex>

class QQmlEngine;

// The process-wide service registry: a type, optionally with a text tag,
// maps to one instance. The first registration of a key wins; a later one is
// dropped without being started. Instances are owned by the registry.
//
// Start-up hook: a type with `void onInit()` has it called when its instance
// is registered (or, for a lazy factory, created at first lookup). A type
// with `void onClose()` has it called before the registry deletes it.
// Outside the class, so its member defaults are known where the class's
// own functions take it as a default argument.
struct ServiceRegistryOptions {
    QString tag;
    bool permanent = false;
    QString qmlName; // exposed to QML under this name when set
};

class ServiceRegistry : public QObject {
    Q_OBJECT
public:
    using Options = ServiceRegistryOptions;

    static ServiceRegistry& instance();

    // Registers an instance; returns the instance now registered under the
    // key (the earlier one when the key was taken, the new one deleted).
    template <class T> T* put(T* object, const Options& options = {})
    {
        const Key key { std::type_index(typeid(T)), options.tag };
        if (auto it = m_entries.find(key); it != m_entries.end()) {
            destroyHolder(makeHolder(object));
            shareWithScope(it->second);
            return resolve<T>(it->second);
        }
        Entry entry;
        entry.permanent = options.permanent;
        entry.qmlName = options.qmlName;
        entry.scopes = ownScopes();
        entry.holder = makeHolder(object);
        auto& stored = m_entries.emplace(key, std::move(entry)).first->second;
        start(stored);
        return object;
    }
    template <class T> T* put(std::unique_ptr<T> object, const Options& options = {})
    {
        return put<T>(object.release(), options);
    }

    // Registers a factory run at the first lookup of the key.
    template <class T> void lazyPut(std::function<T*()> factory, const Options& options = {})
    {
        const Key key { std::type_index(typeid(T)), options.tag };
        if (auto it = m_entries.find(key); it != m_entries.end()) {
            shareWithScope(it->second);
            return;
        }
        Entry entry;
        entry.permanent = options.permanent;
        entry.qmlName = options.qmlName;
        entry.scopes = ownScopes();
        entry.factory = [factory = std::move(factory)]() { return makeHolder(factory()); };
        m_entries.emplace(key, std::move(entry));
    }

    // The instance registered under the key, creating a lazy one; null when none.
    template <class T> T* find(const QString& tag = {})
    {
        auto it = m_entries.find(Key { std::type_index(typeid(T)), tag });
        if (it == m_entries.end())
            return nullptr;
        return resolve<T>(it->second);
    }

    // True when an instance or a factory is registered under the key.
    template <class T> bool isRegistered(const QString& tag = {}) const
    {
        return m_entries.count(Key { std::type_index(typeid(T)), tag }) > 0;
    }

    // True when the key holds a created instance (a factory not yet run does not count).
    template <class T> bool isPrepared(const QString& tag = {}) const
    {
        auto it = m_entries.find(Key { std::type_index(typeid(T)), tag });
        return it != m_entries.end() && it->second.holder.object;
    }

    // Deletes the registration; a permanent one only when forced.
    template <class T> bool remove(const QString& tag = {}, bool force = false)
    {
        return removeKey(Key { std::type_index(typeid(T)), tag }, force);
    }

    // Deletes every registration (permanent ones too), newest first.
    void reset();

    // Registrations made while a scope is set belong to it (a route sets its
    // own while its screen is built); 0 is no scope. A scope registering a
    // key another scope holds shares that instance: it goes when the last
    // of them is removed, so a route opened again while its old page is
    // still leaving keeps the instance its screen reads.
    void setScope(quint64 scope) { m_scope = scope; }
    quint64 scope() const { return m_scope; }
    // Deletes the non-permanent registrations of a scope that no other scope
    // shares; how many went.
    int removeScope(quint64 scope);

    // QML: registered controllers with a qmlName become context properties
    // of the attached engine; lookup() finds them by name from QML.
    void attachEngine(QQmlEngine* engine);
    Q_INVOKABLE QObject* lookup(const QString& qmlName);

    int count() const { return int(m_entries.size()); }

    ~ServiceRegistry() override;

private:
    struct Key {
        std::type_index type;
        QString tag;
        bool operator<(const Key& o) const
        {
            if (type != o.type)
                return type < o.type;
            return tag < o.tag;
        }
    };
    struct Holder {
        void* object = nullptr;
        QObject* qobject = nullptr;
        std::function<void()> init;
        std::function<void()> close;
        std::function<void()> destroy;
    };
    struct Entry {
        Holder holder;
        std::function<Holder()> factory;
        bool permanent = false;
        QString qmlName;
        quint64 order = 0;
        QList<quint64> scopes; // empty: not a route's
    };

    template <class T> static Holder makeHolder(T* object)
    {
        Holder h;
        h.object = object;
        if constexpr (std::is_base_of_v<QObject, T>)
            h.qobject = object;
        if constexpr (requires(T & t) { t.onInit(); })
            h.init = [object] { object->onInit(); };
        if constexpr (requires(T & t) { t.onClose(); })
            h.close = [object] { object->onClose(); };
        h.destroy = [object] { delete object; };
        return h;
    }

    template <class T> T* resolve(Entry& entry)
    {
        if (!entry.holder.object && entry.factory)
            make(entry);
        return static_cast<T*>(entry.holder.object);
    }

    static void destroyHolder(const Holder& h)
    {
        if (h.destroy)
            h.destroy();
    }
    void start(Entry& entry);
    void make(Entry& entry);
    QList<quint64> ownScopes() const { return m_scope ? QList<quint64> { m_scope } : QList<quint64> {}; }
    void shareWithScope(Entry& entry) const
    {
        if (m_scope && !entry.scopes.isEmpty() && !entry.scopes.contains(m_scope))
            entry.scopes.append(m_scope);
    }
    bool removeKey(const Key& key, bool force);
    void exposeToQml(const Entry& entry);

    std::map<Key, Entry> m_entries;
    quint64 m_nextOrder = 1;
    quint64 m_scope = 0;
    QPointer<QQmlEngine> m_engine;
};

// The process's registry, as the wiring and controllers read it.
inline ServiceRegistry& registry()
{
    return ServiceRegistry::instance();
}
