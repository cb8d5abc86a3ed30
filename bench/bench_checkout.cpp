// Checkout figures: the order payload built for carts of 50 and 500 lines,
// and one new order's local save, stamp and token as checkout makes them
// (the durable-save goal is 0.5 ms at the median), with the box store's
// commits per order.

#include "CheckoutCart.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderService.h"
#include "LocalOrderStore.h"
#include "PaymentController.h"
#include "Preferences.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>

namespace {

// Runs PaymentController against a cart with fixed contents, so the figures hold little of the
// cart's own work. The first part times createOrderPayload with nothing but a cart attached. The
// second adds the order store and preferences and takes each payload through save, stamp and token
// in that order, since the later two need what the save returns. Samples gather as nanoseconds and
// figuresOf turns them into milliseconds. A failed step ends the run with its own exit code.
class BenchCart : public CheckoutCart {
public:
    explicit BenchCart(int lines)
    {
        QJsonArray items;
        for (int i = 0; i < lines; ++i)
            items.append(QJsonObject { { "item_id", 100 + i }, { "item_name", QStringLiteral("Item %1").arg(i) },
                { "item_price", 120.5 }, { "quantity", 1 + i % 3 }, { "total_price", 241.0 },
                { "item_variations", QJsonArray { QJsonObject { { "name", "Size" }, { "value", "Large" } } } },
                { "item_taxes", QJsonArray { QJsonObject { { "tax_name", "GST" }, { "tax_rate", 5 } } } } });
        // Serialised once here, so orderPayloadItemsJson hands back ready text and the payload
        // timing leaves out the making of the items.
        m_items = QJsonDocument(items).toJson(QJsonDocument::Compact);
    }
    bool isEmpty() const override { return false; }
    QByteArray orderPayloadItemsJson(bool) override { return m_items; }
    void recalculatePackagingCharge(const QString&) override { }
    CartFigures figures() const override
    {
        // These totals are constants that do not follow the line count, so the carts of 50 and 500
        // lines differ only in their item text.
        CartFigures f;
        f.totalAmount = f.grandTotal = f.grandTotalWithOffers = f.collectedTotal = 1250.5;
        f.subtotal = 1190.95;
        f.serviceCharge = CartFigures::ServiceCharge { 10, 1.8, "Service Charge" };
        return f;
    }
    QList<CheckoutCartLine> lines() const override { return {}; }
    void clearCart() override { emit cleared(); }

private:
    QByteArray m_items;
};

struct Figures {
    double p50 = 0, p90 = 0, max = 0;
};

// The list comes by value because it is sorted here. It must not be empty, as both the percentiles
// and the maximum read an element.
Figures figuresOf(QList<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    // The index is cut down to a real sample, without interpolation: for 200 samples, 0.5 × 199 =
    // 99.5 reads index 99 and 0.9 × 199 = 179.1 reads index 179.
    auto at = [&](double q) { return double(ns.at(qsizetype(q * (ns.size() - 1)))) / 1e6; };
    return { at(0.5), at(0.9), double(ns.last()) / 1e6 };
}

void print(const char* what, const Figures& f)
{
    std::printf("%-34s p50 %.3f ms  p90 %.3f ms  max %.3f ms\n", what, f.p50, f.p90, f.max);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    // toInt gives 0 for text that is not a number, so that ends here too. Zero orders would leave
    // figuresOf an empty list and the commit figure a division by zero.
    if (orders < 1) {
        std::fprintf(stderr, "usage: bench_checkout [orders, at least 1]\n");
        return 1;
    }
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));

    TestEnv env;
    DatabaseService db;
    if (!db.initialize())
        return 2;
    LocalOrderResponseService::setDatabase(&db);
    LocalOrderService localOrders(&db, QStringLiteral("9"));
    Preferences preferences(QDir(env.root()).filePath(QStringLiteral("bench_prefs.json")));

    for (const int lines : { 50, 500 }) {
        BenchCart cart(lines);
        PaymentController::Services services;
        services.cart = &cart;
        PaymentController payment(std::move(services));
        QList<qint64> ns;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QByteArray text = payment.createOrderPayload({ true, PaymentMethod::Cash }).toJson();
            ns << timer.nsecsElapsed();
            if (text.isEmpty())
                return 3;
        }
        print(qPrintable(QStringLiteral("payload build, %1 lines").arg(lines)), figuresOf(ns));
    }

    BenchCart cart(5);
    PaymentController::Services services;
    services.cart = &cart;
    services.localOrders = new LocalOrderStore(&localOrders);
    services.preferences = &preferences;
    PaymentController payment(std::move(services));
    QList<qint64> ns, saves, stamps, tokens;
    // The counter is read after set-up and subtracted at the end, so commits made before the loop
    // stay out of the per-order figure.
    const quint64 commitsBefore = BoxStore::instance().commits();
    for (int i = 0; i < orders; ++i) {
        // Built before the timer starts, so the payload's cost is not counted in the save.
        const CheckoutPayload payload = payment.createOrderPayload({ true, PaymentMethod::Cash });
        QElapsedTimer timer;
        timer.start();
        const auto saved = QCoro::waitFor(payment.saveNewOrder(payload, QStringLiteral("takeaway"), 1250.5));
        if (!saved)
            return 4;
        // The timer is never restarted within an order, so each reading includes the steps before
        // it. Readings of 300, 380 and 450 µs mean a save of 300, a stamp of 80 and a token of 70.
        const qint64 saveNs = timer.nsecsElapsed();
        payment.stampLocalOrderNumber(*saved, payload);
        const qint64 stampNs = timer.nsecsElapsed();
        const QString token = QCoro::waitFor(payment.ensureOfflineToken(saved->localOrderNumber));
        ns << timer.nsecsElapsed();
        saves << saveNs;
        stamps << stampNs - saveNs;
        tokens << ns.last() - stampNs;
        if (token.isEmpty())
            return 5;
    }
    print(qPrintable(QStringLiteral("save + stamp + token (%1 orders)").arg(orders)), figuresOf(ns));
    // Each list is sorted on its own, so the three medians need not add up to the median of the
    // whole.
    print("  of which the save", figuresOf(saves));
    print("  of which the stamp", figuresOf(stamps));
    print("  of which the token", figuresOf(tokens));
    std::printf("box store commits per order: %.2f\n",
        double(BoxStore::instance().commits() - commitsBefore) / orders);
    return 0;
}
