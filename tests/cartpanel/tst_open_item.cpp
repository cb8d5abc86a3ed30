/*
 * Drives OpenItemController without a window and checks what reaches the cart, which errors appear
 * and when a manager is asked. OpenItemRig holds a cart, registers a fake approval in the shared
 * ServiceRegistry and builds controllers that read tax groups and the placeholder id back from the
 * rig. A test prepares the rig and the rules, calls dialog(), waits on addToCart() and then
 * compares its result with the cart lines, the recorded prices or the error signal. The rig must
 * outlive the controllers it made, because their sources capture its address.
 */
#include "CartRig.h"
#include "ManagerApproval.h"
#include "OpenItemController.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Records each open item price it is asked about, then gives the prepared answer. The size of
// prices tells a test whether approval was requested at all.
class OpenItemFakeApproval : public ManagerApproval {
public:
    bool answer = true;
    std::function<void()> during; // runs while the manager is asked
    QList<double> prices;
    QCoro::Task<bool> approveLineChange(OrderDetails, QString, orderdetails::OrderItem, double) override
    {
        // An open item sent down this path by mistake would be refused and add nothing.
        co_return false;
    }
    QCoro::Task<bool> approveOpenItem(int, QString, double price) override
    {
        prices << price;
        // Runs before the answer is returned, so a test can act in the middle of the wait, for
        // instance cancel it, and still have a yes arrive afterwards.
        if (during)
            during();
        co_return answer;
    }
};

QVariantMap group(int id, const QString& name, const QVariantList& taxes, bool isDefault = false)
{
    return { { "id", id }, { "name", name }, { "is_default", isDefault }, { "taxes", taxes } };
}

// Two entries of 9 and one of type 2 with 5. The label test expects 9 + 9 = 18, so the third entry
// must stay out of the sum.
const QVariantList kGst { QVariantMap { { "type", 10 }, { "tax_rate", 9 } },
    QVariantMap { { "type", 1 }, { "tax_rate", 9 } }, QVariantMap { { "type", 2 }, { "tax_rate", 5 } } };

struct OpenItemRig {
    CartRig cart;
    OpenItemFakeApproval* approval = new OpenItemFakeApproval;
    QVariantList groups;
    // A line added through the dialog takes this number as its id, 9001 becoming "9001". Reset it
    // to act as an outlet without the placeholder product.
    std::optional<qint64> placeholder = 9001;

    OpenItemRig() { ServiceRegistry::instance().put<ManagerApproval>(approval); }

    // Builds a controller and loads it, so callers get one that is ready for addToCart(). Rules
    // are handed over at construction and must be set before the call, while groups and
    // placeholder are looked up in the rig each time the controller calls its sources.
    std::unique_ptr<OpenItemController> dialog(OpenItemRules rules = {})
    {
        OpenItemSources sources;
        sources.taxGroups = [this] { return groups; };
        sources.placeholderId = [this] { return placeholder; };
        auto controller = std::make_unique<OpenItemController>(rules, sources);
        controller->load();
        return controller;
    }
    void addOpenItems(int count)
    {
        // Lines go straight into the cart, past the controller, so its own limit and price rule
        // cannot interfere with the setup.
        for (int i = 0; i < count; ++i)
            cart.cart->addOpenItemToCart(CartItem::fromOpenItem("9001", "Item", std::nullopt, std::nullopt, 10));
    }
    int lines() const { return int(cart.cart->items().size()); }
};
}

// The open item dialog: validation, the outlet's limits and price rule,
// the manager's approval and the placeholder product.
class TestOpenItem : public QObject {
    Q_OBJECT

private slots:
    void taxGroupLabel_data()
    {
        QTest::addColumn<QVariantMap>("group");
        QTest::addColumn<QString>("label");
        QTest::newRow("percentages summed, fixed left out") << group(1, "GST", kGst) << "GST (18%)";
        // A name that already shows a percentage is kept as it is; otherwise the label would read
        // "GST 18% (18%)".
        QTest::newRow("name with a percent sign") << group(2, "GST 18%", kGst) << "GST 18%";
        QTest::newRow("no name") << QVariantMap { { "id", 3 } } << "Tax";
        QTest::newRow("fixed only") << group(4, "Cess", { QVariantMap { { "type", 2 }, { "tax_rate", 5 } } }) << "Cess";
    }
    void taxGroupLabel()
    {
        QFETCH(QVariantMap, group);
        QFETCH(QString, label);
        QCOMPARE(OpenItemController::taxGroupLabel(group), label);
    }

    void defaultTaxGroupIsSelected()
    {
        // Each dialog() call loads the groups anew, so one rig can try three lists: a flagged
        // group wins even in second place, the first group is taken when none is flagged, and an
        // empty list selects nothing.
        OpenItemRig rig;
        rig.groups = { group(1, "GST 5", {}), group(2, "GST", kGst, true) };
        QCOMPARE(rig.dialog()->selectedTaxGroupId(), 2);
        rig.groups = { group(1, "GST 5", {}), group(2, "GST", kGst) };
        QCOMPARE(rig.dialog()->selectedTaxGroupId(), 1);
        rig.groups.clear();
        auto none = rig.dialog();
        QVERIFY(none->taxGroups().isEmpty());
        // Having no tax group does not block the sale: the line is added with its tax group unset.
        QVERIFY(QCoro::waitFor(none->addToCart("Gift Wrap", "20")));
        QCOMPARE(rig.cart.cart->items().first().taxGroup, std::nullopt);
    }

    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("priceError");
        QTest::newRow("blank name") << "   " << "10" << "Please enter item name" << "";
        // Four characters typed, but only two after trimming, so the length rule works on the
        // trimmed name.
        QTest::newRow("two characters") << " ab " << "10" << "Name must be at least 3 characters" << "";
        QTest::newRow("no price") << "Gift Wrap" << " " << "" << "Please enter price";
        QTest::newRow("a lone point") << "Gift Wrap" << "." << "" << "Please enter a valid price";
        QTest::newRow("negative") << "Gift Wrap" << "-5" << "" << "Please enter a valid price";
    }
    void validation()
    {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, nameError);
        QFETCH(QString, priceError);
        OpenItemRig rig;
        auto dialog = rig.dialog();
        QVERIFY(!QCoro::waitFor(dialog->addToCart(name, price)));
        // Both fields are compared in every row, so an error that lands on the wrong field, or on
        // both, fails as well.
        QCOMPARE(dialog->nameError(), nameError);
        QCOMPARE(dialog->priceError(), priceError);
        QCOMPARE(rig.lines(), 0);
    }

    void filterPrice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The third decimal is cut off, leaving at most two.
        QTest::newRow("two decimals") << "12.345" << "12.34";
        QTest::newRow("second point") << "1.2.3" << "1.2";
        // Text is kept up to the first character that does not fit. Dropping only the letter would
        // turn 12a5 into 125, a price nobody typed.
        QTest::newRow("letters") << "12a5" << "12";
        QTest::newRow("point first") << ".5" << ".5";
    }
    void filterPrice()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(OpenItemController::filterPrice(typed), kept);
    }

    void limitPerOrder_data()
    {
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("already");
        QTest::addColumn<QString>("message");
        QTest::newRow("default 1") << 1 << 1 << "Maximum 1 open item allowed per order.";
        QTest::newRow("3 of 3") << 3 << 3 << "Maximum 3 open items allowed per order.";
        // An order below the limit may still reach it: 2 lines plus the new one make 3.
        QTest::newRow("2 of 3") << 3 << 2 << "";
        QTest::newRow("0: no limit") << 0 << 5 << "";
    }
    void limitPerOrder()
    {
        QFETCH(int, max);
        QFETCH(int, already);
        QFETCH(QString, message);
        OpenItemRig rig;
        rig.addOpenItems(already);
        OpenItemRules rules;
        rules.maxPerOrder = max;
        auto dialog = rig.dialog(rules);
        QSignalSpy errors(dialog.get(), &OpenItemController::errorShown);
        const bool added = QCoro::waitFor(dialog->addToCart("Gift Wrap", "20"));
        // A row without a message expects success. With 3 of 3 present the count stays 3 and the
        // first error carries the title and the message.
        QCOMPARE(added, message.isEmpty());
        QCOMPARE(rig.lines(), already + (added ? 1 : 0));
        if (!added) {
            QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Open Item Limit Reached"));
            QCOMPARE(errors.first().at(1).toString(), message);
        }
    }

    void priceRuleAsksTheManager_data()
    {
        QTest::addColumn<double>("maxPrice");
        QTest::addColumn<bool>("requirePin");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("hint");
        const QString above = "Manager OTP approval required for items above ₹50.";
        // The limit itself is still free: 50 passes unasked, while 50.01 needs the manager.
        QTest::newRow("50 is the limit") << 50.0 << false << "50" << false << above;
        QTest::newRow("50.01 is above") << 50.0 << false << "50.01" << true << above;
        // Here 0 means that no price is free of approval, the opposite of maxPerOrder, where 0
        // lifts the limit.
        QTest::newRow("max 0: every item") << 0.0 << false << "1" << true
                                            << "Manager OTP approval required for all open items (max price is 0).";
        QTest::newRow("pin always") << 50.0 << true << "1" << true
                                    << "Manager OTP approval required for every open item.";
    }
    void priceRuleAsksTheManager()
    {
        QFETCH(double, maxPrice);
        QFETCH(bool, requirePin);
        QFETCH(QString, price);
        QFETCH(bool, asked);
        QFETCH(QString, hint);
        OpenItemRig rig;
        rig.groups = { group(2, "GST", kGst) };
        OpenItemRules rules;
        rules.maxPrice = maxPrice;
        rules.requirePin = requirePin;
        auto dialog = rig.dialog(rules);
        QCOMPARE(dialog->pinHintText(), hint);
        QSignalSpy closing(dialog.get(), &OpenItemController::closeRequested);
        // The fake says yes by default, so the line is added in every row, asked or not. The
        // spaces around the name must be gone in the cart.
        QVERIFY(QCoro::waitFor(dialog->addToCart(" Gift Wrap ", price)));
        QCOMPARE(rig.approval->prices.size(), asked ? 1 : 0);
        QCOMPARE(closing.size(), 1);
        const CartItem& line = rig.cart.cart->items().first();
        QCOMPARE(line.id, QStringLiteral("9001"));
        QCOMPARE(line.name, QStringLiteral("Gift Wrap"));
        QCOMPARE(line.taxId, std::optional<int>(2));
        QCOMPARE(line.taxType, std::optional<QString>("exclusive"));
        QVERIFY(line.isOpenItem);

        // Refused: nothing is added.
        rig.approval->answer = false;
        // One line is already in the cart, so the count limit is lifted; otherwise the refusal
        // could come from the limit and not from the manager. The maximum of 0 forces the question
        // even in the row where 50 passed unasked.
        OpenItemRules open;
        open.maxPerOrder = 0;
        open.maxPrice = 0;
        QVERIFY(!QCoro::waitFor(rig.dialog(open)->addToCart("Gift Wrap", price)));
        QCOMPARE(rig.lines(), 1);
    }

    void cancelledWaitAddsNothing()
    {
        OpenItemRig rig;
        OpenItemRules rules;
        rules.requirePin = true;
        auto dialog = rig.dialog(rules);
        // The fake still answers yes after this has run, so the test proves that a cancelled
        // request ignores an approval that comes too late.
        rig.approval->during = [&] {
            QVERIFY(dialog->awaitingApproval());
            dialog->cancelApproval();
        };
        QVERIFY(!QCoro::waitFor(dialog->addToCart("Gift Wrap", "20")));
        QCOMPARE(rig.lines(), 0);
        QVERIFY(!dialog->awaitingApproval());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("no placeholder") << "placeholder" << "Open Item Not Available"
                                        << "Open item is not configured. Please sync your menu and try again.";
        QTest::newRow("disabled") << "disabled" << "Open Item Disabled"
                                  << "Open Item has been disabled for this outlet. Contact your manager.";
        QTest::newRow("no approval flow") << "approval" << "Error"
                                          << "Failed to request approval: manager approval is not available on this terminal";
    }
    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(QString, title);
        QFETCH(QString, message);
        OpenItemRig rig;
        OpenItemRules rules;
        // Each row takes away one thing, and does so before dialog() because the rules are handed
        // over there.
        if (setup == "placeholder")
            rig.placeholder.reset();
        if (setup == "disabled")
            rules.enabled = false;
        if (setup == "approval") {
            ServiceRegistry::instance().remove<ManagerApproval>({}, true);
            // Approval is made mandatory so that the controller has to look for the service that
            // was just removed.
            rules.requirePin = true;
        }
        auto dialog = rig.dialog(rules);
        QSignalSpy errors(dialog.get(), &OpenItemController::errorShown);
        QVERIFY(!QCoro::waitFor(dialog->addToCart("Gift Wrap", "20")));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(0).toString(), title);
        QCOMPARE(errors.first().at(1).toString(), message);
        QCOMPARE(AppSnackbar::instance().durationMs(), 4000);
        // A refusal must end the busy state too, including the one where approval could not even
        // be requested.
        QVERIFY(!dialog->busy());
        QCOMPARE(rig.lines(), 0);
    }
};

// No window is opened, so a core application is enough; it still supports the event loop that
// QCoro::waitFor() runs. The moc include is needed because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestOpenItem)
#include "tst_open_item.moc"
