#pragma once

#include "Clock.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The low-stock card at the top right: one at a time, gone after 4 s or on
// its close button. Shown only while the application root's overlay host
// is mounted; a call before that leaves nothing behind.
class CustomToast : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString currentStockText READ currentStockText NOTIFY changed)
    Q_PROPERTY(QString minimumStockText READ minimumStockText NOTIFY changed)
    Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY changed)
public:
    static constexpr qint64 displayMs = 4000;

    static CustomToast& instance();
    static CustomToast* create(QQmlEngine*, QJSEngine*);

    static void showLowStockToast(
        const QString& title, const QString& subtitle, double currentStock, double minimumStock);
    Q_INVOKABLE void close();

    bool showing() const { return m_showing; }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    // Exactly one decimal: 2 -> "2.0".
    QString currentStockText() const { return QString::number(m_current, 'f', 1); }
    QString minimumStockText() const { return QString::number(m_minimum, 'f', 1); }
    QObject* host() const { return m_host; }
    void setHost(QObject* host);

signals:
    void changed();

private:
    CustomToast() = default;
    void show(const QString& title, const QString& subtitle, double current, double minimum);

    bool m_showing = false;
    QString m_title;
    QString m_subtitle;
    double m_current = 0;
    double m_minimum = 0;
    QPointer<QObject> m_host;
};
