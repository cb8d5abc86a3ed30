#pragma once

#include "SeatRange.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The one accessor of the store configuration and the branch POS settings.
// Getters are synchronous and never touch storage: they read the in-memory
// copy that initialize() fills and fall back to defaults. Numbers that
// arrive as text are read by their value.
class StoreInfoManager {
public:
    // --- storage: the secure storage's "secure_store_info" entry ---
    // Prepares the secure storage and loads the record (empty when none).
    static void initialize();
    static void refreshStoreInfo();
    // Stores the record and makes it the cache. A failed secure write is
    // logged and keeps the old cache.
    static void saveStoreInfo(const QJsonObject& storeInfo);
    // Reloads the branch POS settings of the configured branch from the
    // local database (the one attached to BranchInfoManager by the core
    // wiring) when the branch is not 0. A store failure keeps the cache.
    static void refreshBranchSettingsFromStore();
    static void printStoreInfo();

    // The cached record, or an empty one (cache miss).
    static QJsonObject storeInfo();
    // Branch settings from the local database when not empty, else the
    // record's "posSettings", else empty.
    static QJsonObject posSettings();

    // --- the record ---
    static int branchId();
    static int tenantId();
    static QString tenantName();
    static QString subdomain();
    static QString branchName();
    static QString branchEmail();
    static QString branchPhone();
    static QString city();
    static QString state();
    static QString zipCode();
    static QString branchAddress();
    static QJsonObject deviceInfo();
    static int deviceId();
    static QString deviceType();
    static std::optional<int> terminalIndex();
    static bool isQsrMode();
    static QString outletType(); // lower-cased
    static QJsonObject kioskSettings();
    static QStringList paymentModes();
    static bool kotPrint(); // false when absent
    static bool kotPrintWithQr(); // true when absent
    static QJsonObject licenses();
    static QJsonObject taxes();
    static QList<QJsonObject> appliedTaxes();
    static double totalTaxRate();
    static double totalTaxAmount();
    static QString taxRegNumber();
    static QString foodLicenseNumber();
    static QString businessLicenseNumber();
    static QString alcoholLicenseNumber();
    static QString logoUrl();
    static QJsonObject branchData();
    static QJsonObject printTrackingSettings();
    static QJsonObject menuFilterSettings();

    // --- outlet type ---
    static bool isRetailType(const QString& outletType);
    static bool isRetail();
    static bool isFnB();
    static bool isSalon();
    static bool isRestaurant();
    static bool isBarRestaurant();
    static bool isSweetShop();
    static bool isDryFruitShop();
    static bool isElectronicsStore();
    static bool isApparel();
    static bool hidesReservationsMenu();
    static QString seatLabel();
    static QString seatLabelPlural();
    static bool isFilterEnabled(const QString& key);

    // --- branch POS settings ---
    static bool inventoryStockCheckEnabled();
    // The setting of the configuration's "posSettings" when it carries it,
    // else of the branch settings from the local database.
    static bool tillManagementEnabled();
    // Whether this terminal holds any branch POS settings, so that their
    // rules can be read before the back office is asked again.
    static bool hasStoredPosSettings();
    static bool preOrderEnabled();
    static bool openItemRequirePin();
    static bool openItemEnabled();
    static double openItemMaxPrice();
    static int openItemMaxPerOrder();
    static double packagingChargeValue();
    static QString packagingChargeType();
    static QStringList packagingChargeApplicableTo();
    static QStringList seatScreens();
    static bool seatServiceEnabled();
    static std::optional<SeatRange> seatRangeFor(const QString& screen);
    static QString halfHalfPriceRule();
    // The scale barcode layout with every key resolved to a usable value.
    static QJsonObject scaleBarcodeFormat();

    // Drops both caches (tests).
    static void reset();
};
