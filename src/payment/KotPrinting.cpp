// The KOTs of a firing to the kitchen printers: one numbered KOT per
// kitchen, its print record, and a copy for one that may have printed before.
#include "PaymentController.h"
#include "PaymentLog.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "KitchenOps.h"
#include "Preferences.h"
#include "PrintModes.h"
#include "PrintTrackingService.h"
#include "ReceiptUtils.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonDocument>

namespace {
using PaymentLog::warn;

// "07/03/2025 09:05".
QString kotTime(const QDateTime& now)
{
    // Case matters in this pattern: MM is the month, mm the minutes, and HH counts hours from 00
    // to 23.
    return now.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}
} // namespace

// Walks the groups one KOT at a time and returns the KOT numbers that count as printed, which may
// be fewer than were asked for. The order data, payload and groups are taken by value so they live
// in the coroutine across its waits. The controller, journal and records are not copied, so the
// caller has to keep the journal and records alive until the task ends.
QCoro::Task<QSet<QString>> KitchenOps::printKitchenGroups(PaymentController& c,
    QJsonObject orderData, QJsonObject payload, QString orderNumber, std::optional<qint64> serverId,
    QVariantList groups, Journal& journal, QList<PrintRecordRequest>* records)
{
    // The controller can be destroyed while this coroutine waits, which would leave c dangling, so
    // self is tested after each co_await before c is used again.
    QPointer<PaymentController> self(&c);
    QSet<QString> printed;
    const bool kotOn = c.m_kitchen.kotPrintEnabled ? c.m_kitchen.kotPrintEnabled() : true;
    // With no kitchen to print for, or KOT printing switched off, every number is reported as
    // printed although nothing went out. The journal is left untouched, and a missing
    // kotPrintEnabled callback counts as switched on.
    if (!StoreInfoManager::isFnB() || !kotOn) {
        for (const QVariant& group : std::as_const(groups))
            printed.insert(group.toMap().value(QStringLiteral("kot_number")).toString());
        co_return printed;
    }
    Preferences* prefs = c.m_services.preferences;
    // This switch governs the success records alone; the failure record in the catch block depends
    // just on a tracking service being set.
    const bool tracking = c.m_kitchen.printTrackingEnabled
        ? c.m_kitchen.printTrackingEnabled()
        : PrintTrackingHelper::isPrintTrackingEnabled();
    const QString printedBy = c.m_kitchen.userName && !c.m_kitchen.userName().isEmpty()
        ? c.m_kitchen.userName()
        : QStringLiteral("POS User");
    // Builds one print record and either writes it now or hands it over. With later set and a
    // records list given, it is appended for the caller to write; otherwise it goes straight to
    // the tracking service, where a failure is logged and printing goes on. Metadata is left out
    // when there is neither a kitchen name nor an item count, as in the failure record.
    auto record
        = [&](const QString& kotNumber, const QString& kitchen, int count, const QString& status,
              const QString& printer, const QString& error, bool later = false) {
              if (!c.m_kitchen.tracking)
                  return;
              PrintRecordRequest request;
              request.branchId = StoreInfoManager::branchId();
              request.deviceId = QString::number(StoreInfoManager::deviceId());
              request.orderNumber = orderNumber;
              request.printStatus = status;
              request.printType = QStringLiteral("kot");
              request.printedBy = printedBy;
              request.printerName = printer.isEmpty() ? QStringLiteral("Unknown") : printer;
              request.printerPurpose = QStringLiteral("kot");
              request.serverOrderId = serverId;
              if (!kotNumber.isEmpty())
                  request.kotNumber = kotNumber;
              if (!kitchen.isEmpty() || count > 0)
                  request.metadata = QVariantMap { { QStringLiteral("kitchen_name"), kitchen },
                      { QStringLiteral("items_count"), count } };
              if (!error.isEmpty())
                  request.printError = error;
              if (later && records) {
                  records->append(request);
                  return;
              }
              const auto stored = c.m_kitchen.tracking->recordPrint(request);
              if (!stored)
                  warn(QStringLiteral("Could not record the KOT print: ") + stored.error);
          };

    const QJsonObject branch = orderData.value(QStringLiteral("branch")).toObject();
    const QJsonObject restaurant = branch.value(QStringLiteral("restaurant")).toObject();
    const QString branchName = !branch.value(QStringLiteral("name")).toString().isEmpty()
        ? branch.value(QStringLiteral("name")).toString()
        : StoreInfoManager::branchName();
    // The name falls back in steps: the restaurant in the order data, the stored tenant name, then
    // the stored branch name.
    QString tenantName = restaurant.value(QStringLiteral("name")).toString();
    if (tenantName.isEmpty())
        tenantName = !StoreInfoManager::tenantName().isEmpty() ? StoreInfoManager::tenantName()
                                                               : StoreInfoManager::branchName();
    // The first non-empty value wins: token_number, then token, then the order number, so an order
    // without a token still prints something to call it by.
    QString token = KitchenOps::text(orderData.value(QStringLiteral("token_number")));
    if (token.isEmpty())
        token = KitchenOps::text(orderData.value(QStringLiteral("token")));
    if (token.isEmpty())
        token = orderNumber;
    // Presence of the key decides here, not its content: an order_type in the order data is used
    // even when empty, unlike the table name below, which moves on past empty values.
    const QJsonValue orderType = orderData.contains(QStringLiteral("order_type"))
        ? orderData.value(QStringLiteral("order_type"))
        : payload.value(QStringLiteral("order_type"));
    QString tableName = KitchenOps::text(orderData.value(QStringLiteral("table_name")));
    if (tableName.isEmpty())
        tableName = KitchenOps::text(payload.value(QStringLiteral("table_name")));
    if (tableName.isEmpty())
        tableName = KitchenOps::text(payload.value(QStringLiteral("table_number")));

    // Every KOT about to print is marked tried in one journal write (unless
    // its numbers' commit carried the marks): one cut short by a restart
    // goes out again as a copy.
    if (!journal.triedBefore) {
        // Marking fills triedBefore with the counts as they stood before this firing, which is why
        // it can be dereferenced below. KOTs already done are skipped, so an empty result means no
        // count changed and the write is spared. For a new KOT, triedBefore holds 0 and attempts
        // becomes 1; when a restarted firing loads that 1, it becomes the new triedBefore.
        markTried(journal, groups);
        if (!journal.triedBefore->isEmpty())
            store(prefs, journal);
    }
    const QHash<QString, int> triedBefore = *journal.triedBefore;
    try {
        for (const QVariant& value : std::as_const(groups)) {
            const QVariantMap group = value.toMap();
            const QString kotNumber = group.value(QStringLiteral("kot_number")).toString();
            const QString kitchen = group.value(QStringLiteral("kitchen_name")).toString();
            const QVariantList groupItems = group.value(QStringLiteral("items")).toList();
            // Finished in an earlier run of this journal: it is reported as printed but not sent
            // to the kitchen again.
            if (journal.done.contains(kotNumber)) {
                printed.insert(kotNumber);
                continue;
            }
            // Stays 0 without an API service, leaving the journal alone to decide the copy number,
            // which is one more than the larger count. Count 0 with no earlier try gives 1, the
            // first print; count 0 with one earlier try gives 2; count 2 with one earlier try
            // gives 3.
            int count = 0;
            if (c.m_services.api) {
                auto counting = c.m_services.api->getKotPrintCount(kotNumber, orderNumber);
                count = co_await std::move(counting);
                if (!self)
                    co_return printed;
            }
            // A print tried before a restart may have reached the kitchen:
            // it goes out again as a copy.
            const int copy = std::max(1 + count, 1 + triedBefore.value(kotNumber));

            // The clock is read once per KOT so that its date, time and combined timestamp cannot
            // disagree around midnight or a minute change.
            const QDateTime now = Clock::instance().now();
            QVariantMap data {
                { QStringLiteral("kot_number"), kotNumber },
                { QStringLiteral("order_number"), orderNumber },
                { QStringLiteral("order_serial_no"), orderNumber },
                { QStringLiteral("token_number"), token },
                { QStringLiteral("branch_name"), branchName },
                { QStringLiteral("tenant_name"), tenantName },
                { QStringLiteral("order_type"),
                    ReceiptUtils::formatOrderType(orderType.toVariant()) },
                { QStringLiteral("order_datetime"), now.toString(Qt::ISODate) },
                { QStringLiteral("order_date"), now.date().toString(QStringLiteral("yyyy-MM-dd")) },
                { QStringLiteral("order_time"), kotTime(now) },
                { QStringLiteral("table_name"), tableName },
                { QStringLiteral("customer_name"),
                    KitchenOps::text(payload.value(QStringLiteral("customer_name"))) },
                { QStringLiteral("order_items"), groupItems },
                { QStringLiteral("kitchen_name"), kitchen },
                { QStringLiteral("cooking_instruction"),
                    KitchenOps::text(payload.value(QStringLiteral("cooking_instruction"))) },
                { QStringLiteral("order_note"),
                    KitchenOps::text(payload.value(QStringLiteral("customer_note"))) },
            };
            QList<KitchenPrintResult> results;
            if (c.m_kitchen.printKots) {
                auto printing = c.m_kitchen.printKots(data, copy);
                results = co_await std::move(printing);
                if (!self)
                    co_return printed;
            } else {
                KitchenPrintResult none;
                none.kitchenName = kitchen;
                none.noPrinterConfigured = true;
                results << none;
            }
            bool anyPrinted = false;
            // One KOT can bring back several results, and a single success is enough to count it
            // as printed. Each success gets its own record, passed as later so that it joins the
            // caller's list when there is one.
            for (const KitchenPrintResult& result : std::as_const(results)) {
                if (result.success) {
                    anyPrinted = true;
                    if (tracking)
                        record(kotNumber, kitchen, int(groupItems.size()),
                            QStringLiteral("success"), result.printerName, QString(), true);
                } else if (result.noPrinterConfigured && !result.suggestedAction.isEmpty()) {
                    AppSnackbar::instance().warning(result.suggestedAction);
                } else {
                    AppSnackbar::instance().warning(
                        QStringLiteral("Please configure a KOT printer in Settings"));
                }
            }
            // Being in done is what makes markTried and this loop skip the KOT next time. The
            // change is made in memory here and not stored by this method, so it lasts past a
            // restart only once the journal is stored again. A KOT with no success enters neither
            // set and stays open for another try.
            if (anyPrinted) {
                printed.insert(kotNumber);
                journal.done.append(kotNumber);
            }
            emit c.checkoutStep(QStringLiteral("fire-after-kitchen"));
        }
    } catch (const std::exception& e) {
        // An exception ends the whole loop, so the groups after it are not sent in this run,
        // though they were already marked tried above. Numbers printed before it stay in the
        // returned set. The record carries no KOT number because the failure is logged for the
        // firing as a whole.
        const QString error = QString::fromUtf8(e.what());
        warn(QStringLiteral("KOT printing stopped: ") + error);
        record(QString(), QString(), 0, QStringLiteral("failed"), QString(), error);
    }
    co_return printed;
}
