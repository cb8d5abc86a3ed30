#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

// Every live QObject of the process, told by Qt's object hooks (as debuggers
// are), each with the serial of its making. One census at a time; it starts
// counting when made and stops when it goes.
class ObjectCensus {
public:
    struct Counts {
        qsizetype objects = 0; // every thread's
        qsizetype items = 0; // Quick items
        qsizetype qmlObjects = 0; // made by the QML engine (with a QML context)
        // Of the GUI thread's: the route stack's pages, the rows views and
        // repeaters made (their model items), the objects the JavaScript heap
        // owns, and the Image items.
        qsizetype pages = 0;
        qsizetype delegates = 0;
        qsizetype javaScriptOwned = 0;
        qsizetype images = 0;
        QHash<QString, int> byType; // the GUI thread's, by class name
    };

    ObjectCensus();
    ~ObjectCensus();
    ObjectCensus(const ObjectCensus&) = delete;
    ObjectCensus& operator=(const ObjectCensus&) = delete;

    Counts counts() const;
    // The serial the next object made gets.
    quint64 mark() const;
    // The GUI thread's objects made since the mark and still alive that are
    // Quick items or objects of the QML engine, with their class names.
    QList<QPair<QObject*, QString>> screenObjectsSince(quint64 mark) const;

private:
    static void added(QObject* object);
    static void removed(QObject* object);

    mutable QMutex m_lock;
    QHash<QObject*, quint64> m_live;
    quint64 m_next = 0;
};
