#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the device information page shows: the application's version, the
// device and the tenant and branch it belongs to. Loads once, when the page's
// route registers it; the next visit gets a fresh one.
class DeviceInfoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the device information page's route")
    Q_PROPERTY(QVariantMap deviceInfo READ deviceInfo NOTIFY deviceInfoChanged)
    // Every key as the page shows it (getValueAsString), for bindings.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY deviceInfoChanged)
public:
    // The application's version without the build number; may throw.
    using VersionSource = std::function<QString()>;

    explicit DeviceInfoController(VersionSource version = {}, QObject* parent = nullptr);

    // Registry start-up hook: starts the load without waiting for it.
    void onInit();
    // Reads the version, reloads the store configuration and replaces the
    // map in one go. A failing version read leaves the map as it was and
    // goes on to the caller.
    void loadDeviceInfo();

    QVariantMap deviceInfo() const { return m_deviceInfo; }
    QVariantMap texts() const;
    // "" when absent, else the value's text (integers in decimal digits).
    Q_INVOKABLE QString getValueAsString(const QString& key) const;

    static const QStringList& keys();

signals:
    void deviceInfoChanged();

private:
    VersionSource m_version;
    QVariantMap m_deviceInfo;
};
