#pragma once

#include "BoxStore.h"
#include "ThermalPrinter.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Preferences;

// The configured printers (box "btp_printers", one JSON text per printer id)
// and the printing package's "btp_" settings in the preferences store. Every
// storage object shares the one open box and the one preferences store.
class PrinterStorage {
public:
    static inline const QString boxName = QStringLiteral("btp_printers");
    static inline const QString keyEnableKot = QStringLiteral("btp_enable_kot");
    static inline const QString keyKotWithQr = QStringLiteral("btp_kot_with_qr");
    static inline const QString keyPaperSize = QStringLiteral("btp_paper_size");
    static inline const QString keyCashDrawerEnabled = QStringLiteral("btp_cash_drawer_enabled");
    static inline const QString keyCashDrawerCashOnly
        = QStringLiteral("btp_cash_drawer_cash_only");
    static inline const QString keyMigrated = QStringLiteral("btp_multi_printer_migrated");
    static inline const QString keyLegacyPrinters = QStringLiteral("btp_connected_printers");
    static constexpr qint64 staleLockSeconds = 600;

    // Opens (or reuses) the printers box; throws std::runtime_error when the
    // folder cannot be made or the box cannot be opened even after its
    // damaged files were moved aside.
    static std::unique_ptr<PrinterStorage> create();
    // "<app-support>/brelvo".
    static QString folderPath();
    // Told when a damaged printers box was set aside (the app shows it).
    static void setNoticeHandler(std::function<void(const QString&)> handler);

    QList<ThermalPrinter> getConnectedPrinters() const;
    BoxStatus saveConnectedPrinters(const QList<ThermalPrinter>& printers);
    BoxStatus addConnectedPrinter(const ThermalPrinter& printer);
    BoxStatus removeConnectedPrinter(const QString& id);

    QList<ThermalPrinter> getPrintersByPurpose(PrinterPurpose purpose) const;
    std::optional<ThermalPrinter> getDefaultPrinterForPurpose(PrinterPurpose purpose) const;
    std::optional<ThermalPrinter> getPrinterForJob(
        PrinterPurpose purpose, const std::optional<QString>& kitchenName = std::nullopt) const;

    bool hasMigrated() const;
    // False when saving failed; the flag then stays unset so it runs again.
    bool migrateToMultiPrinter();

    bool getEnableKot() const;
    bool setEnableKot(bool enabled);
    bool getKotWithQr() const;
    bool setKotWithQr(bool enabled);
    PaperSize getPaperSize() const;
    bool getCashDrawerEnabled() const;
    bool setCashDrawerEnabled(bool enabled);
    bool setCashDrawerCashOnly(bool cashOnly);

    // The creation steps, open to the tests.
    static void _migrateLegacyBoxFileIfNeeded(const QString& folder);
    // True when a lock older than staleLockSeconds was deleted.
    static bool _clearStaleLockFile(const QString& folder);

private:
    PrinterStorage(Box* box, Preferences& preferences);
    static Box* _openBoxSafe();

    Box* m_box;
    Preferences& m_preferences;
};
