#pragma once

#include "ProductionPlan.h"
#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <optional>

class PrinterManager;
class PrintTrackingService;
class ProductionPlanController;
class SyncService;

// The kitchen's paper copy of a production plan, printed raw on the KOT
// printer: its line list, the print with the user's notices, and after a
// good print the move to "in_progress", the count and the print record.
class ProductionPlanTicket {
public:
    // Where the ticket finds the terminal's services at each print; a
    // provider missing or answering null means "not registered".
    struct Peers {
        std::function<PrinterManager*()> printerManager;
        std::function<PrintTrackingService*()> tracking;
        std::function<SyncService*()> sync;
        std::function<QString()> userName; // "" when nobody is logged in
        std::function<std::optional<qint64>()> userId;
    };

    ProductionPlanTicket(ProductionPlanController* plans, Peers peers);

    // The printable lines of copy number copy, printed now (the Clock), with
    // rules width characters wide. Tenant and branch come from the store
    // configuration, else from the plan.
    static QVariantList buildKotTemplate(const ProductionPlan& plan, int copy, int width);

    // Never throws; tells the user how it went.
    QCoro::Task<> printKot(ProductionPlan plan);

private:
    QCoro::Task<> trackKotPrint(ProductionPlan plan, ThermalPrinter printer, int copy);
    std::optional<ThermalPrinter> kotPrinter() const;

    ProductionPlanController* m_plans;
    Peers m_peers;
};
