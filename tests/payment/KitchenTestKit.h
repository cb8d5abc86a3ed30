/*
 * Lets a test send kitchen lines through the payment controller and see what was tracked, bound
 * and printed. FakeKitchenCart keeps no lines of its own but works on the FakeCart of the base
 * fixture, so kitchen and payment code see one cart. startPrinters(), where wanted, has to run
 * before makeKitchenController(), because kitchen() looks for the print manager once, while it
 * builds the services. runPastLimit() covers an unanswered request by moving the manual clock.
 */
#pragma once

// KOT firing over the payment fixture: the cart's kitchen side, the real
// KOT numbering, print tracking and a print manager over two loopback
// kitchen printers ("Grill" and "Bar").
#include "KitchenPrinting.h"
#include "EscPosDecoder.h"
#include "KotService.h"
#include "PaymentTestKit.h"
#include "PrintingRig.h"

#include <QCoro/QCoroTask>

struct KOTTrackingEntry {
    QString kot;
    double fired = 0;
};

// The fake cart's kitchen side: the lines are the fake cart's.
class FakeKitchenCart : public KitchenCart {
public:
    explicit FakeKitchenCart(FakeCart& cart)
        : m_cart(cart)
    {
    }
    QMap<QString, KOTTrackingEntry> tracking;
    QHash<QString, QJsonObject> originals;
    int saves = 0;

    QList<KitchenCartLine> kitchenLines() const override
    {
        QList<KitchenCartLine> out;
        for (const CheckoutCartLine& line : m_cart.cartLines)
            out << KitchenCartLine { line, keyOf(line), {}, {}, 0 };
        return out;
    }
    std::optional<double> firedQuantity(const QString& productId) const override
    {
        const auto it = tracking.constFind(productId);
        return it == tracking.cend() ? std::nullopt : std::optional<double>(it->fired);
    }
    void updateKOTTracking(const QString& productId, const QString& kot, double fired) override
    {
        // insert() replaces the whole entry, so the quantity is stored as given, not added: 2 and
        // then 3 leaves 3, under the later KOT number.
        tracking.insert(productId, { kot, fired });
    }
    void setKitchenStatus(int index, int status) override { m_cart.cartLines[index].kitchenStatus = status; }
    QHash<QString, QJsonObject> originalItems() const override { return originals; }
    void setOriginalItems(const QHash<QString, QJsonObject>& lines) override { originals = lines; }
    void saveCart() override { ++saves; }

    // The same item with other customizations gets another key, while two equal lines share one.
    // Id 7 gives "7_" followed by the customizations as JSON on one line.
    static QString keyOf(const CheckoutCartLine& line)
    {
        return line.id + '_' + QJsonDocument(line.customizations).toJson(QJsonDocument::Compact);
    }

private:
    FakeCart& m_cart;
};

inline CheckoutCartLine kitchenLine(const QString& id, const QString& name, double quantity,
    double price, const QString& kitchen, std::optional<int> kitchenStatus = std::nullopt)
{
    CheckoutCartLine line;
    line.id = id;
    line.name = name;
    line.quantity = quantity;
    line.numericPrice = price;
    line.totalPrice = price * quantity;
    line.kitchenName = kitchen;
    // Only the exact name "Bar" gives kitchen 2; another name, "bar" and the empty one included,
    // falls to 1.
    line.kitchenId = kitchen == QLatin1String("Bar") ? 2 : 1;
    line.kitchenStatus = kitchenStatus;
    return line;
}

// The payment fixture with the kitchen wired; printers only when asked.
struct KitchenFixture : PaymentFixture {
    FakeKitchenCart kitchenCart { cart };
    KotService kots { &db };
    PrintTrackingService tracking { &db };
    LoopbackPrinter grill, bar;
    // Null until startPrinters(). Declared after grill and bar, so the manager is destroyed while
    // both still exist.
    std::unique_ptr<PrinterManager> printers;
    QStringList bindingCalls;
    int bindingResets = 0;

    KitchenFixture()
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 3 }, { "branchId", 3 },
            { "tenantName", "Brelvo Test" }, { "branchName", "Main" },
            { "outletType", "restaurant" },
            { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } } });
        kots.init();
        cart.empty = false;
    }

    // Grill and Bar on loopback; the Bar printer refuses when asked.
    void startPrinters(bool barRefuses = false)
    {
        // When this fails, QVERIFY returns from startPrinters() alone: printers stays null and the
        // calling test goes on without a print function.
        QVERIFY(grill.start() && bar.start());
        ThermalPrinter g = loopbackPrinter("grill", grill, PrinterPurpose::kot, QStringLiteral("Grill"));
        ThermalPrinter b = loopbackPrinter("bar", bar, PrinterPurpose::kot, QStringLiteral("Bar"));
        g.isDefault = b.isDefault = false;
        if (barRefuses)
            bar.refuse();
        PrinterStorage::create()->saveConnectedPrinters({ g, b });
        auto platform = std::make_unique<PrinterPlatform>();
        platform->connector.reset(new ScanConnector);
        platform->bluetooth.reset(new SwitchBridge);
        platform->queue = std::make_unique<NoPrinterQueue>();
        printers = std::make_unique<PrinterManager>(std::move(platform));
        QCoro::waitFor(printers->initialize());
    }

    KitchenServices kitchen()
    {
        KitchenServices k;
        k.cart = &kitchenCart;
        k.localOrders = orders.get();
        k.kot = &kots;
        k.tracking = &tracking;
        k.database = &db;
        k.printTrackingEnabled = [] { return true; };
        k.userName = [] { return QStringLiteral("Asha"); };
        // Checked once here: a manager started later does not reach a controller that already has
        // its services.
        if (printers)
            k.printKots = kotPrinterOf(printers.get());
        k.updateBindingOrderId = [this](const QString& id) { bindingCalls << "id " + id; };
        k.updateBindingOrderNumber = [this](const QString& n) { bindingCalls << "number " + n; };
        k.resetBinding = [this] { ++bindingResets; };
        return k;
    }

    PaymentController& makeKitchenController(PaymentController::Services s)
    {
        PaymentController& c = makeController(std::move(s));
        c.setKitchenServices(kitchen());
        return c;
    }
    PaymentController::Services offlineServices()
    {
        auto s = services();
        s.isOffline = [] { return true; };
        return s;
    }
    PaymentController::Services onlineServices()
    {
        auto s = services();
        s.isOffline = [] { return false; };
        return s;
    }

    // The printed text of every KOT a printer received.
    static QString printed(const LoopbackPrinter& printer)
    {
        // Elements without text are dropped and captures follow each other unmarked, so the result
        // does not tell where one ticket ends.
        QStringList lines;
        for (const QByteArray& bytes : printer.captures())
            for (const EscPosElement& e : EscPosDecoder::decode(bytes))
                if (!e.text.isEmpty())
                    lines << e.text;
        return lines.join('\n');
    }
};

// Runs a task to its end; once the back office has received a request to
// `path` (which it never answers), the clock passes the request's limit.
template <typename T>
std::optional<T> runPastLimit(KitchenFixture& f, QCoro::Task<T> task, const QString& path, qint64 limitMs)
{
    // Shared, since the task may still be running when this function gives up and returns; a local
    // result would then be written after its end.
    auto result = std::make_shared<std::optional<T>>();
    // The task and the result are parameters because those live in the coroutine's frame; captures
    // would go with the temporary lambda at the end of this statement.
    [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
        *out = co_await std::move(t);
    }(std::move(task), result);
    // A task that ends without sending the request is let through too, and its result returned.
    // One that throws never fills the result, so it gives nullopt once a wait runs out.
    if (!QTest::qWaitFor([&] { return !f.office.requestsTo(path).isEmpty() || result->has_value(); }))
        return std::nullopt;
    f.clock.advance(limitMs + 1);
    if (!QTest::qWaitFor([&] { return result->has_value(); }))
        return std::nullopt;
    return *result;
}
