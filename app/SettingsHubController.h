#pragma once

#include "AppRoutes.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The "/settings" page until the settings shell is built: the settings
// screens this build has, listed on the left; the chosen one opens beside
// the list, its controller scoped to the page.
class SettingsHubController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    Q_PROPERTY(QVariantList entries READ entryList CONSTANT)
    Q_PROPERTY(int current READ current NOTIFY currentChanged)
    Q_PROPERTY(QString screenUrl READ screenUrl NOTIFY currentChanged)
    Q_PROPERTY(QVariantMap screenProperties READ screenProperties NOTIFY currentChanged)
public:
    struct Entry {
        QString title;
        QString description;
        QString icon;
        RouteScreen screen;
    };
    static QList<Entry> builtScreens();

    explicit SettingsHubController(QObject* parent = nullptr);

    QVariantList entryList() const;
    int current() const { return m_current; }
    QString screenUrl() const { return m_url; }
    QVariantMap screenProperties() const { return m_properties; }

    Q_INVOKABLE void open(int index);
    Q_INVOKABLE void openTitled(const QString& title);
    // The open screen asked to close: back to the list alone.
    Q_INVOKABLE void closeScreen();

signals:
    void currentChanged();

private:
    QList<Entry> m_entries;
    quint64 m_scope = 0;
    int m_current = -1;
    QString m_url;
    QVariantMap m_properties;
};
