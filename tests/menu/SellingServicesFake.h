/*
 * Answers the selling screen's calls from plain fields and records what was asked, so a test sets
 * the fields first and reads the lists and counters afterwards. The cart is only a line count and
 * a quantity table, which change separately. Payments and quick bills share one hold flag and one
 * release() signal. Most coroutines here end without waiting for anything.
 */
#pragma once

// A recording stand-in for everything the selling screen reaches through:
// cart, order type, table picker, payment, pre-orders, printing and stock.

#include "SellingServices.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QStringList>

#include <functional>

class FakeSellingServices : public SellingServices {
    Q_OBJECT
public:
    int lines = 0;
    QHash<QString, double> quantities;
    QStringList added; // product ids of plain adds
    QList<std::tuple<QString, QJsonObject, QString>> customised; // (id, map, price)
    QStringList removed;
    // Filled by the test; addWithCustomizations() does not write here.
    QHash<QString, std::pair<QJsonObject, QString>> customisedLines;
    int clears = 0;
    int tableResets = 0;
    int tableSyncs = 0;
    QString type = QStringLiteral("TAKEAWAY");
    QString address;
    bool tableReady = true;
    int tableChecks = 0;
    bool splitConfirmed = false;
    bool due = true; // the Due card shows
    QStringList payments; // "cash", "online", "card", "due"
    // Outcomes in the order of the fires; once the list is used up, a fire gives Fired.
    QList<KotFire> kotOutcomes { KotFire::Fired };
    QString kotMessage;
    int kotFires = 0;
    int holds = 0;
    bool keptOpen = false;
    std::pair<int, QString> servedBy;
    int quickBills = 0;
    bool holdPayments = false; // a payment or quick bill waits for release()
    bool running = false;
    bool preOrders = true;
    PreOrderResult preOrderResult;
    QList<PreOrderForm> preOrderForms;
    QList<QVariantMap> printed;
    std::function<QCoro::Task<QString>(QVariantMap)> printer;
    QHash<qint64, QVariantMap> stock;
    bool stockChecks = false;
    bool top = true;
    QStringList sheets; // "customise:<id>", "combo:<id>", "details:<id>", "sweetBox"

    void release() { emit released(); }
    void setLines(int count)
    {
        // Changes the line count alone; quantities keep their values.
        lines = count;
        emit cartChanged();
    }

    int cartLineCount() const override { return lines; }
    double cartQuantity(const QString& id) const override { return quantities.value(id); }
    void addToCart(const Product& p) override
    {
        added << p.id;
        // Each add makes a new line, even for a product already there: two adds of one id give two
        // more lines and a quantity of 2.
        ++lines;
        quantities[p.id] += 1;
        emit cartChanged();
    }
    void addWithCustomizations(const Product& p, const QJsonObject& map, const QString& price) override
    {
        // The quantity table is left alone, so cartQuantity() does not rise for a customised add.
        customised.append({ p.id, map, price });
        ++lines;
        emit cartChanged();
    }
    // Only noted: lines and quantities stay, and no signal is sent.
    void removeOne(const QString& id) override { removed << id; }
    std::optional<std::pair<QJsonObject, QString>> firstCustomisedLine(const QString& id) const override
    {
        if (!customisedLines.contains(id))
            return std::nullopt;
        return customisedLines.value(id);
    }
    QCoro::Task<> clearCart() override
    {
        ++clears;
        // The line count drops to 0 without cartChanged(), and quantities are kept.
        lines = 0;
        co_return;
    }
    QCoro::Task<> resetTable() override
    {
        ++tableResets;
        co_return;
    }
    QCoro::Task<> syncTable() override
    {
        ++tableSyncs;
        co_return;
    }
    // Fixed amounts that agree with each other, 400 + 20 = 420, whatever the cart holds.
    double grandTotal() const override { return 420; }
    double subtotal() const override { return 400; }
    double totalTax() const override { return 20; }
    QString orderType() const override { return type; }
    std::optional<int> sectionId() const override { return std::nullopt; }
    QString deliveryAddress() const override { return address; }
    QCoro::Task<bool> ensureTableSelected() override
    {
        ++tableChecks;
        co_return tableReady;
    }
    std::optional<double> choiceFromPrice(const Product& p, double) const override
    {
        // An unset flag counts as false here, so a product without it has no from-price; with the
        // flag true the price is 120 whatever amount is passed.
        return p.priceByChoiceFlag.value_or(false) ? std::optional<double>(120) : std::nullopt;
    }
    bool choiceUnavailable(const Product& p, double) const override
    {
        // An unset flag counts as true here, so only an explicit false makes the choice
        // unavailable.
        return !p.priceByChoiceFlag.value_or(true);
    }
    bool paymentRunning() const override { return running; }
    bool dueShown() const override { return due; }
    QCoro::Task<bool> payConfirmedSplitIfAny() override { co_return splitConfirmed; }
    QCoro::Task<> pay(Payment payment) override
    {
        // Noted before the wait, so a held payment already shows in the list. Any value other than
        // the three named ones is noted as "card".
        payments << (payment == Payment::Cash ? QStringLiteral("cash")
                : payment == Payment::Online ? QStringLiteral("online")
                : payment == Payment::Due    ? QStringLiteral("due")
                                             : QStringLiteral("card"));
        if (holdPayments) {
            auto wait = qCoro(this, &FakeSellingServices::released);
            co_await std::move(wait);
        }
    }
    QCoro::Task<std::pair<KotFire, QString>> fireKot() override
    {
        // kotFires is the index and is raised after the read, so the first fire takes entry 0. The
        // message is the same for each outcome.
        const KotFire outcome = kotOutcomes.value(kotFires, KotFire::Fired);
        ++kotFires;
        co_return std::make_pair(outcome, kotMessage);
    }
    QCoro::Task<> holdOrder(bool keepCartOpen) override
    {
        ++holds;
        // Keeps the last call's value; holds tells how many calls there were.
        keptOpen = keepCartOpen;
        co_return;
    }
    void setServedBy(int id, const QString& name) override { servedBy = { id, name }; }
    QCoro::Task<bool> quickBill(const Product&) override
    {
        ++quickBills;
        // The count is raised first, so a test can see that the bill began while it is still held.
        // After release() the answer is true.
        if (holdPayments) {
            auto wait = qCoro(this, &FakeSellingServices::released);
            co_await std::move(wait);
        }
        co_return true;
    }
    bool preOrderEnabled() const override { return preOrders; }
    QJsonObject baseOrderPayload() const override { return { { "order_type", 10 } }; }
    QCoro::Task<PreOrderResult> createPreOrder(QJsonObject, PreOrderForm form) override
    {
        // Only the form is kept; the payload is ignored and the result is what the test put in
        // preOrderResult.
        preOrderForms.append(form);
        co_return preOrderResult;
    }
    QCoro::Task<QString> printBillOnly(QVariantMap receipt) override
    {
        // Recorded even when the printer then reports an error. The text from printer is the
        // result, and without a printer it is empty.
        printed.append(receipt);
        if (printer) {
            QString error = co_await printer(receipt);
            co_return error;
        }
        co_return QString();
    }
    std::optional<QVariantMap> stockRecord(qint64 id) const override
    {
        // A record is given only while stockChecks is on, so filling stock alone changes nothing.
        if (!stockChecks || !stock.contains(id))
            return std::nullopt;
        return stock.value(id);
    }
    bool isTopRoute() const override { return top; }
    QObject* customisationSheet(const Product& p) override
    {
        // The sheet methods note which one was asked for and return null, except weightPanel().
        sheets << QStringLiteral("customise:") + p.id;
        return nullptr;
    }
    QObject* comboSheet(const Product& p) override
    {
        sheets << QStringLiteral("combo:") + p.id;
        return nullptr;
    }
    QObject* productDetails(const Product& p) override
    {
        sheets << QStringLiteral("details:") + p.id;
        return nullptr;
    }
    QObject* weightPanel(const Product& p) override
    {
        sheets << QStringLiteral("weight:") + p.id;
        // Returns this object, so the caller gets a non-null panel without a real one being made.
        return this;
    }
    QObject* sweetBoxComposer() override
    {
        sheets << QStringLiteral("sweetBox");
        return nullptr;
    }
    QObject* sweetBoxEditor(const QString& key) override
    {
        // The key tells an edit from a new box, which is noted as plain "sweetBox".
        sheets << QStringLiteral("sweetBox:") + key;
        return nullptr;
    }

signals:
    void released();
};
