#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the branch information page shows: the branch's contact details and
// the numbers its bills print, as the store configuration knows them. Loads
// once, when the page's route registers it; the next visit gets a fresh one.
class BranchInfoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the branch information page's route")
    Q_PROPERTY(QVariantMap storeInfo READ storeInfo NOTIFY storeInfoChanged)
    // Every key as the page shows it (getValueAsString), for bindings.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY storeInfoChanged)
public:
    // Opens the secure store and loads the store configuration; may throw.
    using StoreReload = std::function<void()>;

    explicit BranchInfoController(StoreReload reload = {}, QObject* parent = nullptr);

    // Registry start-up hook: starts the load without waiting for it.
    void onInit();
    // Reloads the store configuration and replaces the map in one go; a
    // failure is logged and keeps the map as it was.
    void loadStoreInfo();

    QVariantMap storeInfo() const { return m_storeInfo; }
    QVariantMap texts() const;
    Q_INVOKABLE QString getValueAsString(const QString& key) const;
    // "Not Set" for an absent value, the empty text and the integer 0; else
    // the value's text.
    static QString displayText(const QVariant& value);

    static const QStringList& keys();

signals:
    void storeInfoChanged();

private:
    StoreReload m_reload;
    QVariantMap m_storeInfo;
};
