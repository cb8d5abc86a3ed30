/*
 * Prints a production plan as a kitchen ticket and does the bookkeeping after it. printKot() reads
 * the plan afresh, finds the printer, has buildKotTemplate() lay out the lines and sends the
 * rendered bytes. Only a successful print goes on to the status change, the raised count and
 * trackKotPrint(). The ticket is a member of the controller it points to, so once that controller
 * is gone after a wait, nothing here may be touched.
 */
#include "ProductionPlanTicket.h"

#include "AppSnackbar.h"
#include "Clock.h"
#include "PrintTrackingService.h"
#include "PrinterManager.h"
#include "PrinterStorage.h"
#include "ProductionPlanController.h"
#include "ProductionPlanTexts.h"
#include "ReceiptGenerator.h"
#include "StoreInfoManager.h"
#include "SyncService.h"

#include <QDebug>

#include <exception>

namespace {

// Only the styles asked for enter the map, so a plain line carries an empty one. Called with an
// empty text it serves as a blank spacer line.
QVariantMap line(const QString& text, bool centre = false, bool bold = false, bool medium = false)
{
    QVariantMap styles;
    if (centre)
        styles.insert(QStringLiteral("align"), QStringLiteral("center"));
    if (bold)
        styles.insert(QStringLiteral("bold"), true);
    if (medium)
        styles.insert(QStringLiteral("size"), QStringLiteral("medium"));
    return { { QStringLiteral("text"), text }, { QStringLiteral("styles"), styles } };
}

// An own name that is set but empty counts as missing, so the fallback is used then too.
QString present(const std::optional<QString>& own, const QString& fallback)
{
    return own && !own->isEmpty() ? *own : fallback;
}

void notify(const QString& kind, const QString& title, const QString& message, qint64 ms)
{
    AppSnackbar::instance().showSolid(kind, title, message, ms);
}
}

// The controller passes itself in while it is still being built, so the pointer is only stored
// here and not used.
ProductionPlanTicket::ProductionPlanTicket(ProductionPlanController* plans, Peers peers)
    : m_plans(plans)
    , m_peers(std::move(peers))
{
}

// Needs no ticket object and no printer, so the layout can be checked by itself. The width sets
// only the dashed rules; long names and notes are not cut or wrapped here.
QVariantList ProductionPlanTicket::buildKotTemplate(const ProductionPlan& plan, int copy, int width)
{
    using ProductionPlanTexts::formatDate;
    using ProductionPlanTexts::formatQty;
    // The kitchen reads whose ticket it is: this terminal's shop, the
    // plan's own names only where the store configuration has none.
    const QString tenant = present(StoreInfoManager::tenantName(), plan.tenantName.value_or(QString()));
    const QString branch = present(StoreInfoManager::branchName(), plan.branchName.value_or(QString()));
    const QString dashes(width, QLatin1Char('-'));
    QVariantList lines;
    if (!tenant.isEmpty())
        lines << line(tenant, true, true, true);
    // A shop whose branch has the same name as the tenant gets that name once.
    if (!branch.isEmpty() && branch != tenant)
        lines << line(branch, true);
    lines << line(QStringLiteral("*** PRODUCTION ORDER ***"), true, true) << line(QString());
    lines << line(plan.name, true, true);
    lines << line(QStringLiteral("Date: ") + formatDate(plan.plannedDate), true);
    if (plan.assigneeName)
        lines << line(QStringLiteral("Assigned to: ") + *plan.assigneeName, true);
    lines << line(dashes, true) << line(QStringLiteral("ITEMS TO PRODUCE"), false, true) << line(QString());
    // Each item ends with a blank line, after its note if it has one. A quantity of 2.5 with the
    // unit kg reads "Dough x 2.50 kg".
    for (const ProductionPlanItem& item : plan.items) {
        // An item without a unit keeps the blank before it.
        lines << line(item.displayName() + QStringLiteral(" x ") + formatQty(item.quantity)
                + QLatin1Char(' ') + item.unit.value_or(QString()),
            false, true);
        if (item.notes && !item.notes->isEmpty())
            lines << line(QStringLiteral("Note: ") + *item.notes);
        lines << line(QString());
    }
    lines << line(dashes, true);
    lines << line(QStringLiteral("Printed: ")
            + Clock::instance().now().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
        true);
    lines << line(QStringLiteral("COPY %1").arg(copy), true, true);
    if (plan.notes && !plan.notes->isEmpty())
        lines << line(QString()) << line(QStringLiteral("Notes: ") + *plan.notes);
    // Leaves blank paper after the last printed line.
    lines << line(QStringLiteral("\n\n\n"));
    return lines;
}

// A missing provider, a null manager and a manager without storage all give the same empty result
// as having no KOT printer, so printKot() needs just one notice for them.
std::optional<ThermalPrinter> ProductionPlanTicket::kotPrinter() const
{
    PrinterManager* manager = m_peers.printerManager ? m_peers.printerManager() : nullptr;
    if (!manager || !manager->storage())
        return std::nullopt;
    return manager->storage()->getPrinterForJob(PrinterPurpose::kot);
}

// The plan is taken by value because the coroutine goes on after its caller's variables may be
// gone.
QCoro::Task<> ProductionPlanTicket::printKot(ProductionPlan card)
{
    // Tested after each wait: a null pointer means the controller, and this ticket with it, was
    // deleted meanwhile. The test has to come before any use of m_peers or a notice.
    QPointer<ProductionPlanController> plans(m_plans);
    auto detail = plans->fetchPlanDetail(card.id);
    const std::optional<ProductionPlan> fetched = co_await std::move(detail);
    if (!plans)
        co_return;
    // When the detail cannot be fetched, the ticket is printed from the plan the caller handed in.
    const ProductionPlan plan = fetched.value_or(card);
    try {
        const std::optional<ThermalPrinter> printer = kotPrinter();
        if (!printer) {
            notify(QStringLiteral("orange"), QStringLiteral("No Printer"),
                QStringLiteral("No KOT printer configured. Please configure a printer in Printer Settings."),
                4000);
            co_return;
        }
        // The count as the list holds it: two prints started together share it.
        const int copy = plans->plan(plan.id).value_or(plan).kotPrintCount + 1;
        const int width = ReceiptGenerator::charsPerLineFor(printer->charsPerLine, printer->paperSize);
        const RenderedReceipt rendered = ReceiptGenerator::generateReceiptBytes(
            buildKotTemplate(plan, copy, width), width, printer->paperSize);
        // Thrown so that a rendering error ends in the catch below, with the log line and the
        // notice given there.
        if (!rendered.ok())
            throw std::runtime_error(rendered.error.toStdString());
        // kotPrinter() yields a printer only if this provider is set and gave a manager, and
        // nothing has been awaited since, so neither is tested again.
        PrinterManager* manager = m_peers.printerManager();
        auto sending = manager->printRawBytes(*printer, rendered.bytes);
        const PrintResult result = co_await std::move(sending);
        if (!plans)
            co_return;
        if (!result.success) {
            notify(QStringLiteral("error"), QStringLiteral("Print Failed"), result.message, 4000);
            co_return;
        }
        // Waits for the status change before the count is touched. Its result is not looked at,
        // because the paper is already out and the print still has to be counted.
        if (plan.isPending()) {
            auto moving = plans->markInProgress(plan.id);
            co_await std::move(moving);
            if (!plans)
                co_return;
        }
        // A failed print never gets this far, so it does not raise the count.
        plans->incrementKotPrintCount(plan.id); // runs on
        trackKotPrint(plan, *printer, copy); // runs on
        notify(QStringLiteral("success"), QStringLiteral("KOT Printed"),
            QStringLiteral("Production KOT printed for \"%1\"").arg(plan.name), 3000);
    } catch (const std::exception& e) {
        // The error is logged in any case, but the user is told only while the controller still
        // exists.
        const QString text = QString::fromUtf8(e.what());
        qWarning().noquote() << QStringLiteral("[ProductionKOT] ") + text;
        if (plans)
            notify(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("Print error: ") + text,
                3000);
    }
}

// Takes copies of the plan and printer, so it does not depend on the lifetime of printKot()'s
// variables.
QCoro::Task<> ProductionPlanTicket::trackKotPrint(ProductionPlan plan, ThermalPrinter printer, int copy)
{
    // A record that cannot be saved is dropped without a word.
    try {
        PrintTrackingService* tracking = m_peers.tracking ? m_peers.tracking() : nullptr;
        if (tracking) {
            const QString user = m_peers.userName ? m_peers.userName() : QString();
            PrintRecordRequest r;
            r.branchId = StoreInfoManager::branchId();
            r.deviceId = QString::number(StoreInfoManager::deviceId());
            // Copy 1 is the original; copy 2 and later are recorded as reprints.
            r.isReprint = copy > 1;
            r.orderNumber = QStringLiteral("PROD-%1").arg(plan.id);
            r.printStatus = QStringLiteral("success");
            r.printType = QStringLiteral("kot");
            r.printedBy = user.isEmpty() ? QStringLiteral("POS User") : user;
            r.printerName = printer.deviceName;
            r.printerPurpose = QStringLiteral("kot");
            r.printedByUserId = m_peers.userId ? m_peers.userId() : std::nullopt;
            r.metadata = QVariantMap { { QStringLiteral("production_plan_name"), plan.name },
                { QStringLiteral("copy_number"), copy } };
            // A record that was refused ends the work here, without asking for a sync. Without a
            // tracking service this block is skipped and the sync below is still requested.
            if (!tracking->recordPrint(r))
                co_return;
        }
        if (SyncService* sync = m_peers.sync ? m_peers.sync() : nullptr)
            sync->syncPrintRecords(); // runs on
    } catch (...) {
    }
    co_return;
}
