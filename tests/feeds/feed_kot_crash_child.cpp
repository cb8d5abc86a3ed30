// Child process of the feed KOT crash test: the order feed's print_kot
// order on the terminal's local store in the HOME it is given, with the
// Grill printer refusing. Once the failed ticket is kept it prints
// "KEPT <n>" (the failed tickets listed) and waits to be killed.
#include "AppPaths.h"
#include "CrashChildOptions.h"
#include "DatabaseService.h"
#include "FailedKotList.h"
#include "FeedKotMaps.h"
#include "FeedSettings.h"
#include "OrderMqttHandler.h"
#include "PrintResults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTextStream>

#include <QCoro/QCoroTask>

namespace {
class PrimaryTerminal : public FeedSettings {
public:
    bool autoPrintKot() const override { return true; }
    bool aggregatorSound() const override { return false; }
};

// Steak for the Grill, a Mojito for the Bar, in one kitchen group.
QJsonObject printKotOrder()
{
    const QJsonArray lines { QJsonObject { { "item_name", "Steak" }, { "quantity", 1 },
                                 { "kitchen_name", "Grill" } },
        QJsonObject { { "item_name", "Mojito" }, { "quantity", 1 }, { "kitchen_name", "Bar" } } };
    return QJsonObject { { "message_type", "new_order" }, { "action", "print_kot" },
        { "order",
            QJsonObject { { "id", 31 }, { "source", 46 }, { "order_serial_no", "A17" },
                { "order_type", 2 } } },
        { "kot_data",
            QJsonObject { { "auto_print", true },
                { "kitchen_groups",
                    QJsonArray { QJsonObject { { "kot_number", "KOT-5" },
                        { "kitchen_name", "Grill" }, { "items", lines } } } } } } };
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CrashChildOptions options(CrashChildOptions::Steps::no);
    options.process(app);
    AppPaths::setApplicationIdentity();
    QTextStream out(stdout);
    DatabaseService db;
    if (!db.initialize()) {
        out << "FAILED no store\n";
        return 1;
    }
    OrderFeedHooks hooks;
    hooks.database = [&db] { return &db; };
    // The Bar prints, the Grill refuses.
    hooks.printKotsByKitchen = [](QVariantMap) -> QCoro::Task<QList<PrintJobResult>> {
        PrintJobResult bar;
        bar.success = true;
        bar.jobType = PrintJobType::kot;
        bar.kitchenName = QStringLiteral("Bar");
        co_return QList<PrintJobResult> { bar,
            PrintJobResult::error(
                PrintJobType::kot, QStringLiteral("Connection refused"), QStringLiteral("Grill")) };
    };
    OrderMqttHandler orders(nullptr, hooks, std::make_shared<PrimaryTerminal>(), nullptr);
    QCoro::waitFor(orders.autoPrintKot(printKotOrder(), KotOrderCodes::Feed));
    out << "KEPT " << orders.failedKots()->count() << "\n";
    out.flush();
    return app.exec();
}
