#include "SyncService.h"

#include "DatabaseService.h"
#include "SyncConsole.h"

#include <exception>

using syncconsole::info;
using syncconsole::warn;

QCoro::Task<bool> SyncService::syncAll()
{
    if (!connected()) {
        info(QStringLiteral("SyncService: Cannot sync - no internet connection"));
        co_return false;
    }
    if (m_isSyncing) {
        info(QStringLiteral("SyncService: Sync already in progress"));
        co_return false;
    }
    m_isSyncing = true;
    emit isSyncingChanged();
    if (!m_syncError.isEmpty()) {
        m_syncError.clear();
        emit syncErrorChanged();
    }
    QPointer<SyncService> self(this);
    bool ok = true;
    // Storing the catalogue and rosters belongs to the full pull proper; here
    // each fetch slot that is set is called in the pull order.
    // Categories and products fail the pull; the rest are non-critical.
    struct Step {
        QString kind;
        Slot<QVariantList> fetch;
        bool critical;
    };
    const QList<Step> catalogue {
        { QStringLiteral("categories"), fetchCategoriesFromApi, true },
        { QStringLiteral("products"), fetchProductsFromApi, true },
        { QStringLiteral("offers"), fetchOffersFromApi, false },
        { QStringLiteral("tax groups"), fetchTaxGroupsFromApi, false },
    };
    const QList<Step> rosters {
        { QStringLiteral("customers"), fetchCustomersFromApi, false },
        { QStringLiteral("customer addresses"), fetchCustomerAddressesFromApi, false },
        { QStringLiteral("employees"), fetchEmployeesFromApi, false },
    };
    try {
        for (const QList<Step>* steps : { &catalogue, &rosters }) {
            if (steps == &rosters) {
                co_await syncItemStocks();
                if (!self)
                    co_return false;
            }
            for (const Step& step : *steps) {
                if (!step.fetch)
                    continue;
                try {
                    auto call = step.fetch;
                    const QVariantList answer = co_await call();
                    if (!self)
                        co_return false;
                    info(QStringLiteral("SyncService: Fetched %1 %2")
                             .arg(answer.size())
                             .arg(step.kind));
                } catch (...) {
                    if (!self)
                        co_return false;
                    if (step.critical)
                        throw;
                    warn(QStringLiteral("SyncService: Failed to sync %1 (non-critical): %2")
                             .arg(step.kind, SyncFailure::of(std::current_exception()).text));
                }
            }
        }
        co_await syncDiningData();
        if (!self)
            co_return false;
        for (const auto& [kind, fetch] :
            { std::pair { QStringLiteral("branch settings"), fetchBranchSettingsFromApi },
                std::pair { QStringLiteral("special groups"), fetchSpecialGroupsFromApi } }) {
            if (!fetch)
                continue;
            try {
                auto call = fetch;
                co_await call();
                if (!self)
                    co_return false;
            } catch (...) {
                if (!self)
                    co_return false;
                warn(QStringLiteral("SyncService: Failed to sync %1 (non-critical): %2")
                         .arg(kind, SyncFailure::of(std::current_exception()).text));
            }
        }
        m_lastSyncTime = Clock::instance().now();
        emit lastSyncTimeChanged();
        if (m_database)
            m_database->setSyncMetadata(
                QStringLiteral("last_full_sync"), DatabaseService::isoLocal(m_lastSyncTime));
    } catch (...) {
        if (!self)
            co_return false;
        ok = false;
        m_syncError
            = QStringLiteral("Sync failed: ") + SyncFailure::of(std::current_exception()).text;
        warn(QStringLiteral("SyncService: ") + m_syncError);
        emit syncErrorChanged();
    }
    m_isSyncing = false;
    emit isSyncingChanged();
    co_return ok;
}

QCoro::Task<void> SyncService::syncItemStocks()
{
    if (!fetchItemStocksFromApi)
        co_return;
    const int generation = ++m_itemStockSyncGeneration;
    QPointer<SyncService> self(this);
    try {
        auto call = fetchItemStocksFromApi;
        const QVariantList answer = co_await call();
        if (!self)
            co_return;
        if (generation != m_itemStockSyncGeneration) {
            info(QStringLiteral(
                "SyncService: Discarding stale item-stocks response (gen %1, latest %2)")
                     .arg(generation)
                     .arg(m_itemStockSyncGeneration));
            co_return;
        }
        info(QStringLiteral("SyncService: Fetched %1 item stock row(s)").arg(answer.size()));
    } catch (...) {
        if (self)
            warn(QStringLiteral("SyncService: Failed to sync item stocks (non-critical): ")
                + SyncFailure::of(std::current_exception()).text);
    }
}

QCoro::Task<void> SyncService::syncDiningData()
{
    if (!fetchDiningDataFromApi)
        co_return;
    QPointer<SyncService> self(this);
    try {
        auto call = fetchDiningDataFromApi;
        const QVariantMap answer = co_await call();
        if (!self)
            co_return;
        info(QStringLiteral("SyncService: Fetched %1 dining section(s)")
                 .arg(answer.value(QStringLiteral("sections")).toList().size()));
    } catch (...) {
        if (self)
            warn(QStringLiteral("SyncService: Failed to sync dining data (non-critical): ")
                + SyncFailure::of(std::current_exception()).text);
    }
}
