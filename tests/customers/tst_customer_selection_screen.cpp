/*
 * Shows the picker's QML in a window over a faked back office and checks what a cashier would see
 * and click. The start helper builds the chain in order: rig, register, picker, forms, and last
 * the harness that loads the column. Tests then find items by objectName, click them and compare
 * the screen with the picker and the register. The search delay runs on the rig's clock and is
 * advanced by hand, while answers and drawing need the event loop and are polled or settled. The
 * cleanup slot takes the chain down again, screen first.
 */
#include "AppSnackbar.h"
#include "CartController.h"
#include "CustomerForms.h"
#include "CustomerSelectionController.h"
#include "CustomersRig.h"
#include "QmlScreenHarness.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
// The picker as the cart column places it: the control at the top of a
// 420-wide column, its panel over the whole window.
const QByteArray kCustomerSelectionColumn = R"(
import QtQuick
import Brelvo.Customers
Item {
    id: page
    required property CustomerSelectionController picker
    required property CustomerForms forms
    Rectangle { anchors.fill: parent; color: "#ECEFF1" }
    Rectangle {
        width: 420
        height: parent.height
        color: "#FFFFFF"
        CustomerSelectionWidget {
            width: parent.width
            y: 60
            controller: page.picker
            forms: page.forms
        }
    }
}
)";

// Builds a list with ids from 1000 upwards. For 200 customers the tag goes to i = 0, 7, 14 and so
// on up to 196, which makes 29 tagged tiles among plain ones.
QJsonArray customerSelectionScreenList(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        // Padding to three digits makes text order equal number order: "Customer 007" comes before
        // "Customer 010", where "Customer 10" would sort before "Customer 7".
        QJsonObject c = CustomersRig::customer(1000 + i, QStringLiteral("Customer %1").arg(i, 3, 10, QLatin1Char('0')));
        if (i % 7 == 0)
            c["tags"] = QJsonArray { QJsonObject { { "id", 1 }, { "name", "VIP" }, { "color", "#9333ea" } } };
        list.append(c);
    }
    return list;
}
}

// The customer picker's control and side panel on screen: who is chosen,
// the clear button, the panel's loading, empty, error and full states, and
// a pick from a tile. Set BRELVO_SCREENSHOTS to a folder to keep the PNGs.
class TestCustomerSelectionScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<CustomersRig> rig;
    // Works on the rig's api, so it has to be gone before the rig is. Declaring it after the rig
    // gives that order on destruction too.
    std::unique_ptr<CustomerForms> forms;
    // The loaded page holds pointers to the picker and the forms, so the harness comes last here
    // and goes first.
    std::unique_ptr<QmlScreenHarness> harness;
    // Neither this nor the picker is deleted by the tests; cleanup only forgets the pointers.
    CustomersController* customers = nullptr;
    CustomerSelectionController* picker = nullptr;

    // The register over the given answer for the list; loaded when `wait`.
    void start(const FakeResponse& answer, bool wait = true)
    {
        rig = std::make_unique<CustomersRig>();
        AppSnackbar::instance().reset();
        rig->reach(true);
        // Set before the register is registered below, because its first load would otherwise find
        // no such answer.
        rig->fake.on("GET", QStringLiteral("/admin/pos/customers"), answer);
        ServiceRegistry::instance().put(new CartController);
        customers = ServiceRegistry::instance().put(new CustomersController(&rig->api));
        picker = new CustomerSelectionController(customers, customers);
        forms = std::make_unique<CustomerForms>(&rig->api);
        // The list's first request is out before the screen is made, as it
        // is long before a cashier opens the panel; with wait, its answer too.
        QTRY_VERIFY(!rig->fake.requestsTo(QStringLiteral("/admin/pos/customers")).isEmpty()
            && !(wait && customers->isLoading()));
        harness = std::make_unique<QmlScreenHarness>();
        // The page declares both as required properties, so it cannot be created without them.
        QVERIFY(harness->loadInline(kCustomerSelectionColumn,
            { { "picker", QVariant::fromValue(picker) }, { "forms", QVariant::fromValue(forms.get()) } }));
    }
    // Sends a real mouse click to the window at the item's centre, so an item covered by another
    // would not get it. An item of 40 by 20 at (100, 60) in the scene is clicked at (120, 70).
    void click(const QString& objectName)
    {
        QQuickItem* item = harness->findInWindow(objectName);
        QVERIFY2(item && item->isVisible(), qPrintable(objectName));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // False for an item that does not exist as well as for a hidden one. An item inside a hidden
    // parent counts as hidden too.
    bool shown(const QString& objectName) const
    {
        QQuickItem* item = harness->findInWindow(objectName);
        return item && item->isVisible();
    }
    // For a missing item the result names it, so a failed comparison tells which objectName was
    // not found.
    QString textOf(const QString& objectName) const
    {
        QQuickItem* item = harness->findInWindow(objectName);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
    }
    // Settles before the picture is taken, and then fails on QML warnings gathered so far, so a
    // screen that looks right can still fail here.
    void keep(const QString& name)
    {
        harness->settle();
        QVERIFY(!harness->grabAndKeep("customer_selection_" + name).isNull());
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }

private slots:
    // Qt Test runs this after each test function and each data row. The order matters: the page
    // uses the picker and the forms, and the forms use the rig's api.
    void cleanup()
    {
        harness.reset();
        forms.reset();
        customers = nullptr;
        picker = nullptr;
        rig.reset();
    }

    void controlShowsTheChosenCustomer()
    {
        start(FakeResponse::json(QJsonObject { { "data",
            QJsonArray { CustomersRig::customer(4, "Asha Rao"), CustomersRig::customer(5, "Babu") } } }));
        QVERIFY(picker->hasSelection()); // the control chose the walk-in customer
        // Compared with the register's own name for the customer, so the check holds whatever the
        // walk-in customer is called.
        QCOMPARE(textOf("selectedCustomerName"), customers->getSelectedCustomerName());
        QVERIFY(!shown("clearCustomerButton"));
        QCOMPARE(textOf("customerSelectorAddButton"), QStringLiteral("Customer"));
        keep("control_walk_in");

        click("customerSelectorField");
        QTRY_VERIFY(shown("customerSelectionPanel"));
        QVERIFY(picker->isPanelOpen());
        QCOMPARE(textOf("customerPanelTitle"), QStringLiteral("Select Customer"));
        QCOMPARE(textOf("customerPanelSubtitle"), QStringLiteral("Choose a customer to place the order"));
        QCOMPARE(harness->findInWindow("customerSearchField")->property("placeholderText").toString(),
            QStringLiteral("Search customers..."));
        QTRY_COMPARE(harness->findInWindow("customersGrid")->property("count").toInt(), 2);
        // The click lands on the name text, and the tile it belongs to has to take the pick.
        click("customerTileName"); // the first tile: Asha Rao
        QCOMPARE(customers->getSelectedCustomerId(), 4);
        // The register has the new customer as soon as the click returns, but the panel may take
        // some frames to disappear, hence the polling.
        QTRY_VERIFY(!shown("customerSelectionPanel"));
        QCOMPARE(textOf("selectedCustomerName"), QStringLiteral("Asha Rao"));
        QVERIFY(shown("clearCustomerButton"));
        keep("control_named");

        click("clearCustomerButton");
        QVERIFY(customers->isWalkingCustomerSelected());
        QTRY_VERIFY(!shown("clearCustomerButton"));
    }

    // The grid is kept by customer: a letter typed keeps the tile of a
    // customer who still matches and drops the others.
    void searchKeepsMatchingTiles()
    {
        start(FakeResponse::json(QJsonObject { { "data",
            QJsonArray { CustomersRig::customer(4, "Asha Rao"), CustomersRig::customer(5, "Bilal Khan"),
                CustomersRig::customer(6, "Ravi Raman") } } }));
        click("customerSelectorField");
        QTRY_VERIFY(shown("customerSelectionPanel"));
        // Sets the whole text in one change and moves the clock past the delay, then settles so
        // that the grid has caught up with the rows.
        const auto search = [this](const QString& text) {
            harness->findInWindow("customerSearchField")->setProperty("text", text);
            rig->clock.advance(CustomerSelectionController::kSearchDelayMs);
            harness->settle();
        };
        // Tiles are named by row, not by customer, so the id is first looked up in the picker's
        // rows. Customer 6 is row 1 after "ra" and row 0 after "rav".
        const auto tileOf = [this](qint64 id) -> QQuickItem* {
            const QVariantList rows = picker->shownCustomersValue();
            for (int i = 0; i < rows.size(); ++i)
                if (rows.at(i).toMap().value("id").toLongLong() == id)
                    return harness->findInWindow(QStringLiteral("customerTile_%1").arg(i));
            return nullptr;
        };
        // Finds "Asha Rao" and "Ravi Raman" but not "Bilal Khan"; one letter more leaves only
        // "Ravi Raman".
        search("ra");
        QTRY_COMPARE(picker->shownCustomersValue().size(), 2);
        // A QPointer turns null when its item is destroyed, which is how the test can tell a kept
        // tile from a removed one.
        const QPointer<QQuickItem> asha = tileOf(4);
        const QPointer<QQuickItem> ravi = tileOf(6);
        QVERIFY(asha && ravi);
        search("rav");
        QTRY_COMPARE(picker->shownCustomersValue().size(), 1);
        QVERIFY(ravi);
        // The tile now found under the new row is the very same object, so it was moved and not
        // made again.
        QCOMPARE(tileOf(6), ravi.data());
        // Polled because a removed tile may be destroyed a little later than the rows change.
        QTRY_VERIFY(!asha);
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }

    // The grid and the empty state read the kept rows: the search that
    // finds no one shows the empty state alone, and the next one the grid
    // alone, in the same frame as the rows change.
    void gridOrEmptyStateWithTheRows()
    {
        start(FakeResponse::json(QJsonObject { { "data",
            QJsonArray { CustomersRig::customer(4, "Asha Rao"), CustomersRig::customer(6, "Ravi Raman") } } }));
        click("customerSelectorField");
        QTRY_VERIFY(shown("customerSelectionPanel"));
        harness->settle();
        // Both items exist the whole time and only their visibility changes, so the pointers can
        // be read again after each search.
        QQuickItem* grid = harness->findInWindow("customersGrid");
        QQuickItem* empty = harness->findInWindow("customersEmpty");
        QVERIFY(grid && grid->isVisible() && !empty->isVisible());
        // There is no settle here, unlike in the test above: it would give a grid that lags behind
        // the rows time to catch up and hide the delay.
        const auto search = [this](const QString& text) {
            harness->findInWindow("customerSearchField")->setProperty("text", text);
            rig->clock.advance(CustomerSelectionController::kSearchDelayMs);
        };
        search("zz");
        QTRY_VERIFY(picker->shownCustomersValue().isEmpty());
        QVERIFY(empty->isVisible());
        QVERIFY(!grid->isVisible());
        search("ra");
        QTRY_COMPARE(picker->shownCustomersValue().size(), 2);
        QVERIFY(grid->isVisible());
        QVERIFY(!empty->isVisible());
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }

    // The first column's value steers the test and also ends the picture's name, so the "200
    // customers" row is kept as "panel_full".
    void panelStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("loading") << "loading";
        QTest::newRow("empty") << "empty";
        QTest::newRow("error") << "error";
        QTest::newRow("200 customers") << "full";
    }
    void panelStates()
    {
        QFETCH(QString, state);
        FakeResponse answer = FakeResponse::json(QJsonObject { { "data",
            state == "full" ? customerSelectionScreenList(200)
                            : QJsonArray { CustomersRig::customer(4, "Asha Rao") } } });
        if (state == "error")
            answer = FakeResponse::failure(500, "Server Error");
        // Only the loading state holds its answer back. That load cannot finish by itself, so
        // start must not wait for it.
        answer.held = state == "loading";
        start(answer, state != "loading");
        click("customerSelectorField");
        QTRY_VERIFY(shown("customerSelectionPanel"));
        if (state == "loading") {
            // Still a single request: opening the panel during the first load does not start
            // another.
            QTRY_COMPARE(rig->fake.requestsTo(QStringLiteral("/admin/pos/customers")).size(), 1);
            QVERIFY(shown("customersLoading"));
            QVERIFY(!shown("customersGrid"));
        } else if (state == "empty") {
            // The empty state is reached by a search that matches no one; the register itself
            // still holds "Asha Rao".
            harness->findInWindow("customerSearchField")->setProperty("text", "zq");
            QCOMPARE(harness->findInWindow("customersGrid")->property("count").toInt(), 1); // 250 ms to go
            rig->clock.advance(CustomerSelectionController::kSearchDelayMs);
            QTRY_VERIFY(shown("customersEmpty"));
        } else if (state == "error") {
            // Opening the empty list loaded it once more, and that failed too.
            QTRY_VERIFY(!customers->isLoading() && !customers->errorMessage().isEmpty());
            QCOMPARE(rig->fake.requestsTo(QStringLiteral("/admin/pos/customers")).size(), 2);
            QVERIFY(shown("customerErrorBanner"));
            // The banner has to repeat the register's own message, whatever its wording.
            QCOMPARE(textOf("customerErrorText"), customers->errorMessage());
        } else {
            // The count covers all rows, also those whose tiles lie outside the visible part.
            QTRY_COMPARE(harness->findInWindow("customersGrid")->property("count").toInt(), 200);
            QVERIFY(!shown("customersEmpty"));
        }
        // Taken before the held answer is released, so the loading picture shows the panel still
        // waiting.
        keep("panel_" + state);
        if (state == "loading") {
            // With the answer released, the panel that is already open has to change to the grid
            // by itself.
            rig->fake.releaseHeld();
            QTRY_VERIFY(!customers->isLoading());
            QTRY_VERIFY(shown("customersGrid"));
        }
        // The backdrop closes the panel and the search is forgotten.
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, QPoint(100, 400));
        QTRY_VERIFY(!picker->isPanelOpen());
        // This tells most in the empty row, where "zq" had been applied; the other rows never
        // searched.
        QCOMPARE(picker->appliedQuery(), QString());
    }
};

// These tests open a window, so they need the main function that creates a GUI application.
QTEST_MAIN(TestCustomerSelectionScreen)
#include "tst_customer_selection_screen.moc"
