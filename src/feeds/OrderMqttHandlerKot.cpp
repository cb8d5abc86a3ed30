// KOT printing from the order feed of OrderMqttHandler.
#include "OrderMqttHandler.h"

#include "AppSnackbar.h"
#include "FailedKotList.h"
#include "FeedKotMaps.h"
#include "FeedSettings.h"
#include "OrderStates.h"
#include "Preferences.h"
#include "PrintResults.h"
#include "PrinterProvider.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {
const QString kKotTag = QStringLiteral("[OrderMqtt KOT] ");

// Read anew at each call, so a changed setting holds from the next KOT message on.
bool kotFeedPrintingOn()
{
    return Preferences::instance().getBool(PrinterProvider::keyKotEnabled, true);
}
}

// Gives either a config with at least one entry or nullopt. Unset text, unreadable JSON, a JSON
// array and an empty object all end as nullopt, because fromJson() returns a null document on a
// parse error and isObject() is then false.
std::optional<QVariantMap> OrderMqttHandler::loadReceiptTemplateConfig()
{
    const QString stored = Preferences::instance().getString(QStringLiteral("receipt_template_config"));
    if (stored.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
    if (!document.isObject() || document.object().isEmpty())
        return std::nullopt;
    return document.object().toVariantMap();
}

// The user fields keep their defaults when no staff hook is set. The template config is not filled
// here: both callers add it from loadReceiptTemplateConfig().
KotPrintContext OrderMqttHandler::kotContext() const
{
    KotPrintContext context;
    context.deviceId = StoreInfoManager::deviceId();
    context.branchId = StoreInfoManager::branchId();
    context.tenantName = StoreInfoManager::tenantName();
    context.branchName = StoreInfoManager::branchName();
    if (m_hooks.staff) {
        const FeedStaff staff = m_hooks.staff();
        context.userName = staff.userName;
        context.userId = staff.userId;
    }
    return context;
}

// Each failure gets its own entry in m_failedKots, with its ticket, and its own log line, but all
// share one notice. Two failed kitchens give two entries and a single notice of three lines, the
// last being the hint.
void OrderMqttHandler::reportKotFailures(const QString& orderNo, const QList<KotFailure>& failures)
{
    if (failures.isEmpty())
        return;
    QStringList lines;
    for (const KotFailure& failure : failures) {
        lines << failure.kitchen + QStringLiteral(": ") + failure.reason;
        m_failedKots->add(orderNo, failure.kitchen, failure.reason, failure.ticket);
        qWarning().noquote() << kKotTag
                + QStringLiteral("❌ KOT of order #%1 for %2 not printed: %3").arg(orderNo, failure.kitchen, failure.reason);
    }
    lines << QStringLiteral("Print it again with \"Print KOT\" on the order.");
    AppSnackbar::instance().showNotice(QStringLiteral("❌ KOT not printed - Order #") + orderNo,
        lines.join(QLatin1Char('\n')), QColor::fromRgba(0xFFF44336), kotFailureNoticeMs, true,
        QStringLiteral("\u26A0"));
}

// Prints the KOT of one kitchen. Message shape, printing setting, primary terminal and order
// source are checked in turn, and each of these exits only logs. Once the ticket is being built, a
// std::exception is reported as a failed KOT instead. The message is taken by value because the
// coroutine outlives the call that started it.
QCoro::Task<> OrderMqttHandler::handleNewKot(QJsonObject message)
{
    // The handler can be deleted while the print job is awaited. This pointer then turns null, so
    // it has to be tested after the co_await, and in the catch, before a member is used.
    QPointer<OrderMqttHandler> self(this);
    const QJsonObject order = message.value(QLatin1String("order")).toObject();
    const QString orderNo = order.contains(QLatin1String("order_serial_no"))
        ? FeedKotMaps::valueText(order.value(QLatin1String("order_serial_no")))
        : QStringLiteral("N/A");
    // Kitchen and data are declared outside the try so that the catch can still name the kitchen
    // and keep the ticket.
    QString kitchen = QStringLiteral("General Kitchen");
    QVariantMap data; // kept with a failure, for a reprint; empty until built
    try {
        if (!message.value(QLatin1String("kot")).isObject() || !message.value(QLatin1String("order")).isObject()) {
            qWarning().noquote() << kKotTag + QStringLiteral("new_kot without kot or order ignored");
            co_return;
        }
        const QJsonObject kot = message.value(QLatin1String("kot")).toObject();
        if (kot.value(QLatin1String("kitchen_name")).isString())
            kitchen = kot.value(QLatin1String("kitchen_name")).toString();
        if (!kotFeedPrintingOn()) {
            qInfo().noquote() << kKotTag + QStringLiteral("KOT printing is off - new_kot not printed");
            co_return;
        }
        // Missing settings count as not primary, so nothing prints. This is the opposite of
        // ring(), where missing settings let the sound play.
        if (!(m_settings && m_settings->autoPrintKot())) {
            qInfo().noquote() << kKotTag + QStringLiteral("Not the Primary Print Terminal - new_kot not printed");
            co_return;
        }
        const QJsonValue source = order.value(QLatin1String("source"));
        // Only a numeric source can match: with a missing source or one sent as text, the order is
        // not taken for a till order and goes on to print.
        if (source.isDouble() && source.toDouble() == wire(OrderSourceCode::Terminal)) {
            qInfo().noquote() << kKotTag + QStringLiteral("POS order - its KOT is printed at the till");
            co_return;
        }
        KotPrintContext context = kotContext();
        context.templateConfig = loadReceiptTemplateConfig();
        data = FeedKotMaps::directKot(kot, order, context);
        qInfo().noquote() << kKotTag
                + QStringLiteral("new_kot %1 for %2 (order #%3, %4, copy %5): section %6, table %7, waiter %8")
                      .arg(data.value("kot_number").toString(), kitchen, orderNo,
                          FeedKotMaps::sourceText(source),
                          FeedKotMaps::valueText(kot.value(QLatin1String("copy_number"))),
                          FeedKotMaps::valueText(order.value(QLatin1String("section_name"))),
                          FeedKotMaps::valueText(order.value(QLatin1String("table_number"))),
                          FeedKotMaps::valueText(order.value(QLatin1String("waiter_name"))));
        qInfo().noquote() << kKotTag
                + QStringLiteral("To the printer: table %1, waiter %2, time %3")
                      .arg(data.value("table_name").toString(), data.value("waiter_name").toString(),
                          data.value("order_time").toString());
        // Checked after the ticket is built, so the failure raised here already carries data that
        // can be reprinted.
        if (!m_hooks.printKotsByKitchen)
            throw std::runtime_error("No printer configured");
        auto task = m_hooks.printKotsByKitchen(data);
        const QList<PrintJobResult> results = co_await std::move(task);
        if (!self)
            co_return;
        // Every line of a new_kot goes to its one kitchen: the ticket is kept whole.
        QList<KotFailure> failures;
        // A result that names no kitchen is put down to the kitchen of the message. Three results
        // with one failure are logged as 2 printed, 1 failed.
        for (const PrintJobResult& result : results)
            if (!result.success)
                failures << KotFailure { result.kitchenName.value_or(kitchen), FailedKotList::reasonOf(result), data };
        qInfo().noquote() << kKotTag
                + QStringLiteral("new_kot done: %1 printed, %2 failed").arg(results.size() - failures.size()).arg(failures.size());
        reportKotFailures(orderNo, failures);
    } catch (const std::exception& e) {
        if (self)
            reportKotFailures(orderNo, { KotFailure { kitchen, QString::fromUtf8(e.what()), data } });
    }
}

// Prints one KOT per kitchen group, each awaited before the next begins, and reports all failures
// together at the end. The auto print setting is not tested here: handleNewOrder() does that
// before the call.
QCoro::Task<> OrderMqttHandler::autoPrintKot(QJsonObject message, KotOrderCodes codes)
{
    QPointer<OrderMqttHandler> self(this);
    const QJsonObject order = message.value(QLatin1String("order")).toObject();
    const QString orderNo = order.contains(QLatin1String("order_serial_no"))
        ? FeedKotMaps::valueText(order.value(QLatin1String("order_serial_no")))
        : QStringLiteral("N/A");
    if (!kotFeedPrintingOn()) {
        qInfo().noquote() << kKotTag + QStringLiteral("KOT printing is off - order #%1 not printed").arg(orderNo);
        co_return;
    }
    if (!message.value(QLatin1String("order")).isObject()) {
        qWarning().noquote() << kKotTag + QStringLiteral("Auto print without order ignored");
        co_return;
    }
    // Each conversion gives an empty object or array when its level is missing or of another type,
    // so an absent kot_data and an empty kitchen_groups both end at the check below.
    const QJsonArray groups = message.value(QLatin1String("kot_data")).toObject().value(QLatin1String("kitchen_groups")).toArray();
    if (groups.isEmpty()) {
        qInfo().noquote() << kKotTag + QStringLiteral("No kitchen groups for order #%1").arg(orderNo);
        co_return;
    }
    KotPrintContext context = kotContext();
    context.templateConfig = loadReceiptTemplateConfig();
    QList<KotFailure> failures;
    int printed = 0;
    for (const QJsonValue& value : groups) {
        const QJsonObject group = value.toObject();
        const std::optional<FeedKitchenGroup> read = FeedKotMaps::kitchenGroup(group);
        if (!read) {
            const QJsonValue kitchenName = group.value(QLatin1String("kitchen_name"));
            // The rest of the run is unreadable: what printed stays printed.
            failures << KotFailure { kitchenName.isString() ? kitchenName.toString() : QStringLiteral("Kitchen group"),
                QStringLiteral("the kitchen group is malformed; later kitchens were not printed") };
            // With four groups of which the third is malformed, the first two have been sent, the
            // fourth is not tried, and the summary and the report below still run. This failure
            // has no ticket to reprint.
            break;
        }
        const QString kitchen = read->kitchen;
        QVariantMap data; // kept with a failure, for a reprint
        // The try sits inside the loop, so a kitchen whose printing throws is recorded and the
        // next one still gets its turn.
        try {
            const QVariantList lines = FeedKotMaps::groupLines(group);
            data = FeedKotMaps::kitchenKot(lines, kitchen, read->kotNumber, order, codes, context);
            if (!m_hooks.printKotsByKitchen)
                throw std::runtime_error("No printer configured");
            auto task = m_hooks.printKotsByKitchen(data);
            const QList<PrintJobResult> results = co_await std::move(task);
            // Failures gathered so far are dropped in this case, since reportKotFailures() needs
            // the handler's own list.
            if (!self)
                co_return;
            // One group can give several results. For a failed one the ticket is taken by its
            // kitchen name, unlike new_kot, which keeps the whole ticket.
            for (const PrintJobResult& result : results) {
                if (result.success)
                    ++printed;
                else
                    failures << KotFailure { result.kitchenName.value_or(kitchen),
                        FailedKotList::reasonOf(result), FailedKotList::ticketForKitchen(data, result.kitchenName) };
            }
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            failures << KotFailure { kitchen, QString::fromUtf8(e.what()), data };
        }
    }
    // Kitchens counts the groups while printed counts results, so the numbers need not add up:
    // three groups, one of them giving two results, can log 3 kitchens, 4 printed, 0 failed.
    qInfo().noquote() << kKotTag
            + QStringLiteral("Order #%1: %2 kitchens, %3 printed, %4 failed")
                  .arg(orderNo)
                  .arg(groups.size())
                  .arg(printed)
                  .arg(failures.size());
    reportKotFailures(orderNo, failures);
}
