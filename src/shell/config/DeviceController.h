#pragma once

#include "StoreInfo.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

class Preferences;

// The device's store configuration: reads the clear-text preferences copy
// ("store_info") and turns the back office's configuration answer for this
// terminal into the stored record (secure store + stripped preferences copy
// + branch contact cache).
class DeviceController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceCode READ deviceCode NOTIFY deviceCodeChanged)
public:
    explicit DeviceController(Preferences& preferences, QObject* parent = nullptr);

    static QString prefsKey() { return QStringLiteral("store_info"); }
    // Used when the tenant has no subdomain of its own.
    static QString demoSubdomain() { return QStringLiteral("demo"); }

    struct SaveResult {
        bool ok = false;
        QString error;
    };

    // The branch cache's contact entries of a record: "_branch_contact",
    // and "_licenses" / "_taxes" when the record has them.
    static QJsonObject branchContactValues(const StoreInfo& info);

    // The preferences copy read back; none when absent or unreadable.
    std::optional<StoreInfo> getStoreInfo() const;

    // Stores the configuration answer ({"branch": {...}, "device": {...},
    // "payment_gateways": [...]}): the secure record, its secret-stripped
    // preferences copy and the branch contact cache. A missing required
    // field fails before anything is written; a storage failure after that
    // comes back as an error too (what was written stays written).
    SaveResult saveStoreInfo(const QJsonObject& answer);

    // The stored configuration's device id as text; empty until one is stored.
    QString deviceCode() const;

signals:
    void deviceCodeChanged();

private:
    Preferences& m_preferences;
};
