/*
 * Puts two functions into Qt's hook table and keeps a map from each QObject made since then to a
 * rising serial. The hooks run on whichever thread makes or destroys an object and find the census
 * through g_census, so m_lock guards the map. counts() and screenObjectsSince() walk it under the
 * same lock.
 */
#include "ObjectCensus.h"

#include <QMutexLocker>
#include <QQmlEngine>
#include <QQuickItem>
#include <QThread>

// Qt's hooks for object trackers: told of every QObject made and destroyed.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace {
// Positions in Qt's private hook table; they must match the Qt in use.
enum HookIndex { AddQObject = 3, RemoveQObject = 4 };
ObjectCensus* g_census = nullptr;
}

ObjectCensus::ObjectCensus()
{
    // Set before the hooks, because added() uses it unchecked; the destructor undoes both in the
    // opposite order.
    g_census = this;
    qtHookData[AddQObject] = reinterpret_cast<quintptr>(&ObjectCensus::added);
    qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&ObjectCensus::removed);
}

ObjectCensus::~ObjectCensus()
{
    qtHookData[AddQObject] = 0;
    qtHookData[RemoveQObject] = 0;
    g_census = nullptr;
}

// Runs while the QObject base is being constructed, when the derived type is not known yet, so
// only address and serial are kept.
void ObjectCensus::added(QObject* object)
{
    QMutexLocker lock(&g_census->m_lock);
    g_census->m_live.insert(object, g_census->m_next++);
}

void ObjectCensus::removed(QObject* object)
{
    QMutexLocker lock(&g_census->m_lock);
    g_census->m_live.remove(object);
}

// Below, nothing may make or destroy a QObject while the lock is held: the
// hooks wait on it. Objects of other threads are counted, never read.

ObjectCensus::Counts ObjectCensus::counts() const
{
    Counts c;
    QMutexLocker lock(&m_lock);
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        QObject* o = it.key();
        ++c.objects;
        if (o->thread() != QThread::currentThread())
            continue;
        if (qobject_cast<QQuickItem*>(o))
            ++c.items;
        if (qmlEngine(o))
            ++c.qmlObjects;
        if (o->objectName().startsWith(QLatin1String("route:")))
            ++c.pages;
        if (o->inherits("QQmlDelegateModelItem"))
            ++c.delegates;
        if (QQmlEngine::objectOwnership(o) == QQmlEngine::JavaScriptOwnership)
            ++c.javaScriptOwned;
        if (o->inherits("QQuickImageBase"))
            ++c.images;
        ++c.byType[QString::fromLatin1(o->metaObject()->className())];
    }
    return c;
}

quint64 ObjectCensus::mark() const
{
    QMutexLocker lock(&m_lock);
    return m_next;
}

QList<QPair<QObject*, QString>> ObjectCensus::screenObjectsSince(quint64 mark) const
{
    QList<QPair<QObject*, QString>> found;
    QMutexLocker lock(&m_lock);
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        QObject* o = it.key();
        // The mark is the serial not yet given out: with a mark of 120, serials 120 and up pass.
        if (it.value() < mark || o->thread() != QThread::currentThread())
            continue;
        if (qobject_cast<QQuickItem*>(o) || qmlEngine(o))
            found.append({ o, QString::fromLatin1(o->metaObject()->className()) });
    }
    return found;
}
