#pragma once

#include "CatalogueStore.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <exception>

#include <functional>
#include <optional>
#include <stdexcept>

struct PrintRecord;

// What a failed server operation throws to the sync engine: the message and,
// when the back office answered, its HTTP status (0 when there was no answer:
// network down, time-out, connection dropped). The engine classifies failures
// by this status, never by digits in the text.
class SyncCallError : public std::runtime_error {
public:
    explicit SyncCallError(const QString& message, int httpStatus = 0)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_httpStatus(httpStatus)
    {
    }
    QString message() const { return m_message; }
    int httpStatus() const { return m_httpStatus; }

private:
    QString m_message;
    int m_httpStatus;
};

// What a caught failure says: its text and, for a SyncCallError with an
// answer, the HTTP status.
struct SyncFailure {
    QString text;
    std::optional<int> httpStatus;

    static SyncFailure of(std::exception_ptr error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const SyncCallError& e) {
            return { e.message(),
                e.httpStatus() > 0 ? std::optional<int>(e.httpStatus()) : std::nullopt };
        } catch (const std::exception& e) {
            return { QString::fromUtf8(e.what()), std::nullopt };
        } catch (...) {
            return { QStringLiteral("unknown error"), std::nullopt };
        }
    }
};

// The named values of a payment transaction to record.
struct TransactionRequest {
    QList<qint64> orderIds;
    QString paymentStatus;
    QString transactionNo;
    QString amount;
    QString paymentMethod;
};

// The sync engine's callback slots: every server operation it needs. All are
// empty after construction; the composition root fills them once. A slot
// that stays empty makes its step skip.
struct SyncCallbacks {
    template <typename R, typename... Args> using Slot = std::function<QCoro::Task<R>(Args...)>;

    // Payload in; map with "id" and "order_serial_no" out; a failure throws
    // (SyncCallError with the HTTP status when the server answered).
    Slot<QVariantMap, QVariantMap> createOrderOnServer;
    // The back office's result map; "success" true when recorded.
    Slot<QVariantMap, TransactionRequest> saveTransactionOnServer;
    // Map with "server_print_record_id" (integer or null); a failure throws.
    Slot<QVariantMap, PrintRecord> syncPrintRecordToServer;
    // (order number, KOT number or none) -> count; -1 for a locally numbered order.
    Slot<int, QString, std::optional<QString>> getPrintCountFromServer;

    // The pull side: stored records and the back office's maps.
    Slot<QList<StoredCategory>> fetchCategoriesFromApi;
    Slot<QList<StoredProduct>> fetchProductsFromApi;
    Slot<QVariantList> fetchOffersFromApi; // offer rows as the offer record stores them
    Slot<QVariantList> fetchTaxGroupsFromApi;
    Slot<QVariantList> fetchItemStocksFromApi;
    Slot<QVariantList> fetchCustomersFromApi;
    Slot<QVariantList> fetchCustomerAddressesFromApi;
    Slot<QVariantList> fetchEmployeesFromApi;
    Slot<QVariantMap> fetchDiningDataFromApi; // "sections", "tables"
    Slot<std::optional<QVariantMap>> fetchBranchSettingsFromApi; // "branch_id", "pos_settings"
    Slot<std::optional<QVariantMap>> fetchSpecialGroupsFromApi; // "data", "branch_id"

    // Queued updates. A customer counts as created when the call does not throw.
    Slot<QVariantMap, QVariantMap> createCustomerOnServer;
    Slot<bool, QVariantMap> updatePaymentStatusOnServer;
    Slot<bool, QVariantMap> updateServedByOnServer;
};
