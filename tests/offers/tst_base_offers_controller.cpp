/*
 * Drives the base offers controller through a subclass whose cart hooks write lines of text
 * instead of changing a cart, so a test can compare those lines with the controller's own lists
 * and totals. Offers go in by two paths: a whole list through processAutoApplyOffers, which is
 * expected to stay silent, or one offer through applyOffer, which answers with a notice unless
 * notices are suppressed. Both are coroutines that the tests wait for, so the checks see a
 * finished state. The clock and the snackbar are shared by the whole process, so they are set
 * before each test and put back after it.
 */
#include "AppSnackbar.h"
#include "BaseOffersController.h"
#include "Clock.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <stdexcept>

namespace {
// The name comes from the id, so offer 3 is called "Offer 3". The expected hook lines, warnings
// and notices spell that name out and must change with it.
CartOffer baseOffersControllerOffer(qint64 id, const QString& type, bool stackable = true, double savings = 0,
    QList<CartOfferFreeItem> freeItems = {})
{
    CartOffer o;
    o.id = id;
    o.name = QStringLiteral("Offer %1").arg(id);
    o.type = type;
    o.stackable = stackable;
    o.savingsAmount = savings;
    o.freeItems = std::move(freeItems);
    return o;
}

CartOfferFreeItem freeItem(qint64 id, int quantity = 1)
{
    return { id, QStringLiteral("Item %1").arg(id), quantity };
}

// Keeps the order of the list, so a comparison of ids also checks the order in which offers were
// applied.
QList<qint64> baseOffersControllerIdsOf(const QList<CartOffer>& offers)
{
    QList<qint64> ids;
    for (const CartOffer& o : offers)
        ids << o.id;
    return ids;
}
}

// Stands outside the unnamed namespace because the macro specialises a Qt template at global
// scope. The data columns below carry lists of this type.
Q_DECLARE_METATYPE(QList<CartOffer>)

// Hooks that write down what they are asked to do to the cart.
class RecordingOffersController : public BaseOffersController {
public:
    // One line for each hook call that went through, in call order. A free item that is refused or
    // throws leaves no line.
    QStringList calls;
    bool manualDiscount = false;
    QSet<qint64> unknownProducts; // free items the cart cannot add
    // No test uses an offer item with id -1, so the hook throws only after a test has set this.
    qint64 throwOnFreeItem = -1;

    using BaseOffersController::setAvailableOffers;

protected:
    void applyCartOfferDiscount(qint64 offerId, const QString& name, double amount) override
    {
        calls << QStringLiteral("discount %1 %2 %3").arg(offerId).arg(name).arg(amount);
    }
    // The item and the name are taken by value, so the coroutine holds its own copies for as long
    // as it runs.
    QCoro::Task<bool> addFreeItemToCart(CartOfferFreeItem item, QString offerName) override
    {
        // Comes before the line is written, so a failing item leaves no trace in calls. The
        // exception travels inside the task and surfaces where the controller awaits it.
        if (item.itemId == throwOnFreeItem)
            throw std::runtime_error("cart refused the line");
        // False tells the controller that the cart did not get this item; it is a normal answer,
        // not an error.
        if (unknownProducts.contains(item.itemId))
            co_return false;
        calls << QStringLiteral("free %1 x%2 %3").arg(item.itemId).arg(item.quantity).arg(offerName);
        co_return true;
    }
    void removeCartOfferDiscount(qint64 offerId) override
    {
        calls << QStringLiteral("remove %1").arg(offerId);
    }
    bool isManualDiscountActive() const override { return manualDiscount; }
};

// Offers reaching the cart: automatic ones under the stacking rules, the
// cashier's with their notices, each kind through its hooks.
class TestBaseOffersController : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> manualClock;
    // Declared after the clock, so it is destroyed first if both are still set when the test
    // object goes.
    std::unique_ptr<RecordingOffersController> c;

    void autoApply(const QList<CartOffer>& offers)
    {
        QCoro::waitFor(c->processAutoApplyOffers(offers));
    }
    void apply(const CartOffer& o) { QCoro::waitFor(c->applyOffer(o)); }
    // A failed check here leaves only this helper. The calling test is marked as failed but runs
    // on to its next statement.
    void expectNotice(const char* kind, const char* title, const QString& message,
        qint64 ms = AppSnackbar::displayMs)
    {
        const AppSnackbar& s = AppSnackbar::instance();
        QVERIFY(s.showing());
        QCOMPARE(s.kind(), QLatin1String(kind));
        QCOMPARE(s.title(), QLatin1String(title));
        QCOMPARE(s.message(), message);
        QCOMPARE(s.durationMs(), ms);
    }

private slots:
    void init()
    {
        manualClock = std::make_unique<ManualClock>();
        // The manual clock goes in before the snackbar is reset and the controller built, so
        // whatever time they ask Clock for is already the manual one.
        Clock::setInstance(manualClock.get());
        AppSnackbar::instance().reset();
        c = std::make_unique<RecordingOffersController>();
    }

    void cleanup()
    {
        // Takes things down in the reverse order of init. The clock is detached before it is
        // destroyed, so Clock is not left with a dangling pointer.
        c.reset();
        AppSnackbar::instance().reset();
        Clock::setInstance(nullptr);
        manualClock.reset();
    }

    // The order of the list decides, not the savings. In the first row offer 1 goes in, offer 2 is
    // skipped despite its saving of 30 because it cannot share the order, and offer 3 still joins
    // offer 1.
    void autoApplyUnderStacking_data()
    {
        QTest::addColumn<QList<CartOffer>>("offers");
        QTest::addColumn<QList<qint64>>("applied");
        QTest::newRow("A, B not stackable, C") << QList<CartOffer> { baseOffersControllerOffer(1, "percentage", true, 10),
            baseOffersControllerOffer(2, "percentage", false, 30), baseOffersControllerOffer(3, "fixed_amount", true, 5) }
                                               << QList<qint64> { 1, 3 };
        // Offer 9 finds nothing applied and is accepted; from then on it keeps offer 1 out.
        QTest::newRow("N not stackable, A") << QList<CartOffer> { baseOffersControllerOffer(9, "percentage", false, 30),
            baseOffersControllerOffer(1, "percentage", true, 10) } << QList<qint64> { 9 };
        QTest::newRow("the same offer twice") << QList<CartOffer> { baseOffersControllerOffer(1, "percentage", true, 10),
            baseOffersControllerOffer(1, "percentage", true, 10) } << QList<qint64> { 1 };
    }

    void autoApplyUnderStacking()
    {
        QFETCH(QList<CartOffer>, offers);
        QFETCH(QList<qint64>, applied);
        // Attached before the offers are processed, to count one signal for each offer applied and
        // none for those skipped.
        QSignalSpy changes(c.get(), &BaseOffersController::appliedOffersChanged);
        autoApply(offers);
        QCOMPARE(baseOffersControllerIdsOf(c->appliedOffers()), applied);
        // Holds because the offers of these rows have a saving above zero and no free items, so
        // each one applied makes exactly one hook call.
        QCOMPARE(c->calls.size(), applied.size());
        QCOMPARE(changes.size(), applied.size());
        QVERIFY(!AppSnackbar::instance().showing());
        QCOMPARE(c->appliedOffersList().size(), applied.size());
        QCOMPARE(c->appliedOffersList().first().value<CartOffer>().id, applied.first());
    }

    void autoApplyTotals()
    {
        autoApply({ baseOffersControllerOffer(1, "Percentage", true, 12.5), baseOffersControllerOffer(2, "bogo", true, 40, { freeItem(7) }),
            baseOffersControllerOffer(3, "fixed_amount", true, 0), baseOffersControllerOffer(4, "referral", true, 99) });
        QCOMPARE(baseOffersControllerIdsOf(c->appliedOffers()), (QList<qint64> { 1, 2, 3, 4 }));
        // A zero discount writes nothing; an unknown kind does nothing; a
        // capitalised kind counts like its lower-case form.
        QCOMPARE(c->calls, (QStringList { "discount 1 Offer 1 12.5", "free 7 x1 Offer 2" }));
        // The bogo's 40 and the referral's 99 stay out of the total although both offers are
        // listed.
        QCOMPARE(c->totalDiscount(), 12.5);
    }

    void freeItemOfferThatAddedNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("listed");
        QTest::newRow("bogo") << "bogo" << false;
        QTest::newRow("buy_x_get_y") << "buy_x_get_y" << false;
        QTest::newRow("FREE_ITEM") << "FREE_ITEM" << false;
        QTest::newRow("combo keeps its discount") << "combo" << true;
    }

    void freeItemOfferThatAddedNothing()
    {
        QFETCH(QString, type);
        QFETCH(bool, listed);
        c->unknownProducts = { 7, 8 };
        // QTest fails a test when an announced message does not arrive, so the warnings are
        // announced only for the rows that give them: "Offer 1" on the automatic path, "Offer 2"
        // on the cashier's.
        if (!listed) {
            for (const char* name : { "Offer 1", "Offer 2" })
                QTest::ignoreMessage(QtWarningMsg,
                    qPrintable(QStringLiteral("[OffersController] No free item of \"%1\" could be added").arg(QLatin1String(name))));
        }
        // For the combo the discount of 5 still reaches the cart, which is enough to list it
        // without its rewards.
        autoApply({ baseOffersControllerOffer(1, type, true, 5, { freeItem(7), freeItem(8) }) });
        QCOMPARE(c->appliedOffers().isEmpty(), !listed);
        apply(baseOffersControllerOffer(2, type, true, 5, { freeItem(8) }));
        QCOMPARE(baseOffersControllerIdsOf(c->appliedOffers()).contains(2), listed);
        if (!listed)
            expectNotice("error", "Error", QStringLiteral("Failed to apply offer. Please try again."));
    }

    // Each row gives the offers already on the order, the one the cashier picks and the notice
    // expected. The cast in qint64(4000) is needed because QTest checks the streamed type against
    // the column.
    void refusals_data()
    {
        QTest::addColumn<bool>("manualDiscount");
        QTest::addColumn<QList<CartOffer>>("applied");
        QTest::addColumn<CartOffer>("chosen");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("manual discount") << true << QList<CartOffer> {} << baseOffersControllerOffer(1, "percentage", true, 10)
                                         << "warning" << "Manual Discount Active"
                                         << "Clear the manual discount before applying an offer." << AppSnackbar::displayMs;
        QTest::newRow("already applied") << false << QList<CartOffer> { baseOffersControllerOffer(1, "percentage", true, 10) }
                                         << baseOffersControllerOffer(1, "percentage", true, 10) << "info" << "Offer Already Applied"
                                         << "This offer is already active on your order" << AppSnackbar::displayMs;
        QTest::newRow("beside a non-stackable") << false << QList<CartOffer> { baseOffersControllerOffer(1, "percentage", false, 10) }
                                                << baseOffersControllerOffer(2, "percentage", true, 10) << "error" << "Cannot Apply Offer"
                                                << "This Offer Is Not Valid With Other Offers." << qint64(4000);
        QTest::newRow("non-stackable beside any") << false << QList<CartOffer> { baseOffersControllerOffer(1, "percentage", true, 10) }
                                                  << baseOffersControllerOffer(2, "percentage", false, 10) << "error" << "Cannot Apply Offer"
                                                  << "This Offer Is Not Valid With Other Offers." << qint64(4000);
    }

    void refusals()
    {
        QFETCH(bool, manualDiscount);
        QFETCH(QList<CartOffer>, applied);
        QFETCH(CartOffer, chosen);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(qint64, ms);
        // The earlier offers go in by the automatic path, which shows no notice, so the notice
        // checked at the end comes from the cashier's choice.
        autoApply(applied);
        // Drops the lines written by the setup; what is left afterwards could only come from the
        // refused offer.
        c->calls.clear();
        c->manualDiscount = manualDiscount;
        apply(chosen);
        QVERIFY(c->calls.isEmpty());
        QCOMPARE(c->appliedOffers().size(), applied.size());
        expectNotice(kind.toLatin1().constData(), title.toLatin1().constData(), message, ms);
    }

    // An applied offer moves from the available list to the applied one, so 6 alone stays
    // available after 5 is taken. The second part adds 3 to the 15 with notices off.
    void cashierApplies()
    {
        c->setAvailableOffers({ baseOffersControllerOffer(5, "coupon", true, 15), baseOffersControllerOffer(6, "percentage", true, 3) });
        apply(baseOffersControllerOffer(5, "coupon", true, 15));
        QCOMPARE(baseOffersControllerIdsOf(c->appliedOffers()), QList<qint64> { 5 });
        QCOMPARE(baseOffersControllerIdsOf(c->availableOffers()), QList<qint64> { 6 });
        QCOMPARE(c->totalDiscount(), 15.0);
        expectNotice("success", "Offer Applied!", QStringLiteral("Offer 5 has been applied to your order"));

        // The first notice would otherwise still be showing and spoil the check that the second
        // offer stays silent.
        AppSnackbar::instance().reset();
        c->setSuppressNotifications(true);
        apply(baseOffersControllerOffer(6, "percentage", true, 3));
        QCOMPARE(baseOffersControllerIdsOf(c->appliedOffers()), (QList<qint64> { 5, 6 }));
        QCOMPARE(c->totalDiscount(), 18.0);
        QVERIFY(!AppSnackbar::instance().showing());
    }

    // The rewards follow in list order with their quantities and add nothing to the total, which
    // stays at the 20 of the discount.
    void comboWritesDiscountThenRewards()
    {
        apply(baseOffersControllerOffer(3, "combo", true, 20, { freeItem(11), freeItem(12, 2) }));
        QCOMPARE(c->calls,
            (QStringList { "discount 3 Offer 3 20", "free 11 x1 Offer 3", "free 12 x2 Offer 3" }));
        QCOMPARE(c->totalDiscount(), 20.0);
    }

    // The exception from item 12 must end inside applyOffer as a warning and a notice; it must not
    // come out of the wait.
    void failingHookIsShown()
    {
        c->throwOnFreeItem = 12;
        QTest::ignoreMessage(QtWarningMsg, "[OffersController] Error applying offer: cart refused the line");
        apply(baseOffersControllerOffer(3, "bundle", true, 20, { freeItem(11), freeItem(12) }));
        expectNotice("error", "Error", QStringLiteral("Failed to apply offer. Please try again."));
        // What reached the cart before the failure stays; the offer is not listed.
        QCOMPARE(c->calls, (QStringList { "discount 3 Offer 3 20", "free 11 x1 Offer 3" }));
        QVERIFY(c->appliedOffers().isEmpty());
    }
};

// Runs without a GUI application. The moc include after it is needed because the class with
// Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestBaseOffersController)
#include "tst_base_offers_controller.moc"
