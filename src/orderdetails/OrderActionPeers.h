#pragma once

#include "PaymentLinkController.h"

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class ApiService;
class CatalogueStore;
class DatabaseService;
class PrinterProvider;

// What the order page's actions use around them, each looked up at its use;
// a missing one makes its step count as not there.
struct OrderActionPeers {
    std::function<ApiService*()> api;
    // Keeps a payment update for the sync engine, its keys in the given
    // order; false when no local store runs or it was not stored.
    std::function<bool(const QCborMap& update)> queuePaymentUpdate;
    // The local store whose queue holds those updates; none when no store
    // runs (no waiting act is then looked up or dropped).
    std::function<DatabaseService*()> store;
    std::function<CatalogueStore*()> catalogue;
    std::function<PrinterProvider*()> printers;
    // The dining sections reload; empty when no sections controller runs.
    std::function<QCoro::Task<>()> reloadSections;
    std::function<QString()> currencySymbol;
    PaymentDisplayPeers display;
};
