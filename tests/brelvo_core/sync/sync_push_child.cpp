// Child process of the restart tests: the real sync engine over the real
// local database in the HOME it is given, its back-office slots posting JSON
// to the fake back office named on the command line. It starts the engine as
// the terminal does, runs one push (the order pass, the payment queue, then
// the print records) and exits.
//
//   sync_push_child --office <api base URL> [--clock-offset <seconds>] [--pause]
//
// Every stored step of an order push is printed as "STEP <order> <step>";
// with --pause the child then waits for one line on stdin, so the parent can
// kill it right after that step.
#include "AppPaths.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "NetworkChangeSource.h"
#include "NetworkConnectivityService.h"
#include "OffsetClock.h"
#include "OrderPostCallback.h"
#include "PrintRecord.h"
#include "SyncService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <QCoro/QCoroTask>

namespace {

QCoro::Task<void> pushOnce(SyncService& sync)
{
    co_await sync.syncOfflineOrders();
    co_await sync.syncPendingPaymentUpdates();
    co_await sync.syncPrintRecords();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    AppPaths::setApplicationIdentity();

    QCommandLineParser options;
    options.addOption(
        { QStringLiteral("office"), QStringLiteral("API base URL"), QStringLiteral("url") });
    options.addOption({ QStringLiteral("clock-offset"), QStringLiteral("seconds"),
        QStringLiteral("seconds"), QStringLiteral("0") });
    options.addOption({ QStringLiteral("pause"), QStringLiteral("wait for a line after a step") });
    options.process(app);
    const QString office = options.value(QStringLiteral("office"));
    const bool pause = options.isSet(QStringLiteral("pause"));

    OffsetClock clock(options.value(QStringLiteral("clock-offset")).toLongLong());
    Clock::setInstance(&clock);

    DatabaseService db;
    if (!db.initialize())
        return 2;
    // Never started: the flag stays "connected", as the test wants.
    NetworkConnectivityService net(new ManualNetworkChangeSource());
    SyncService sync(&net, &db);

    QNetworkAccessManager nam;
    postOrdersAndTransactionsTo(sync, nam, office);
    sync.updatePaymentStatusOnServer = [&](QVariantMap update) -> QCoro::Task<bool> {
        const QVariantMap answer = co_await postOrderAsJson(
            nam, office + QStringLiteral("/payment-status"), std::move(update));
        co_return answer.value(QStringLiteral("success")).toBool();
    };
    sync.syncPrintRecordToServer = [&](PrintRecord record) -> QCoro::Task<QVariantMap> {
        QVariantMap answer = co_await postOrderAsJson(
            nam, office + QStringLiteral("/print-records"), record.toJson().toVariantMap());
        co_return answer;
    };

    QTextStream out(stdout);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 3;
    QObject::connect(
        &sync, &SyncService::orderStepStored, [&](const QString& order, const QString& step) {
            out << "STEP " << order << ' ' << step << Qt::endl;
            if (pause)
                in.readLine();
        });

    // Started as the terminal starts it: timers that never fire in so short
    // a run, and the reset of what a killed run left behind.
    sync.onInit();
    QCoro::waitFor(pushOnce(sync));
    out << "DONE" << Qt::endl;
    return 0;
}
