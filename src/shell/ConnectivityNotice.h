#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Clock.h"

class QJSEngine;
class QQmlEngine;

// The connectivity notice at the top of the screen: "Offline Mode" when the
// internet goes, "Connection Restored" when it comes back. One at a time; a
// new one replaces the one shown.
class ConnectivityNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    static constexpr qint64 displayMs = 3000;

    static ConnectivityNotice& instance();
    static ConnectivityNotice* create(QQmlEngine*, QJSEngine*);

    void showOffline();
    void showRestored();
    void hide();

    bool showing() const { return m_showing; }
    bool offline() const { return m_offline; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }

signals:
    void changed();

private:
    // QML takes the one instance through create().
    ConnectivityNotice() = default;
    void show(bool offline, const QString& title, const QString& message);

    bool m_showing = false;
    bool m_offline = false;
    QString m_title;
    QString m_message;
    Clock::TimerId m_timer = 0;
};
