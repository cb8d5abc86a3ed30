/*
 * Drives the customers list screen and its tags dialog through real mouse clicks in a QML window,
 * with a fake back office answering the requests. The free helpers build customer rows, canned
 * answers and the tag catalogue, and read the visible texts back from the item tree. In the
 * fixture, load() builds a rig and stubs the customer list, then show() creates the controllers
 * and loads the screen; tests then click, wait with the QTRY macros and compare what is displayed.
 * Answers a test needs later are registered on the rig before the click that asks for them.
 * cleanup() takes everything down again, so each data row starts from a fresh rig and window.
 */
#include "AppSnackbar.h"
#include "CustomerForms.h"
#include "CustomerTagsController.h"
#include "CustomersRig.h"
#include "DemoSeed.h"
#include "QmlScreenHarness.h"
#include "UserListController.h"
#include "VisualItems.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
// Used both to register answers on the fake and to count the requests that reached it, so a
// changed endpoint has to be changed here only once.
const QString kPeopleScreenListPath = QStringLiteral("/admin/pos/customers");
const QString kPeopleScreenTagsPath = QStringLiteral("/admin/pos/customer-tags");

// Every third without e-mail, every fourth inactive, the even ones repeat
// customers (every sixth also VIP), every fifth tagged "Family".
QJsonArray peopleScreenRows(int count)
{
    // Ids run from 1 and names are padded to two digits, "Guest 02" to "Guest 25". The padding
    // matters to the search test: "guest 2" then matches 20 to 25 but not 02.
    QJsonArray out;
    for (int i = 1; i <= count; ++i) {
        QJsonObject c = CustomersRig::customer(i, QStringLiteral("Guest %1").arg(i, 2, 10, QLatin1Char('0')));
        // The key is removed, not emptied, so the screen has to cope with a customer that has no
        // such field.
        if (i % 3 == 0)
            c.remove("email");
        // Status 1 is the value the table shows as "Inactive".
        if (i % 4 == 0)
            c["status"] = 1;
        // Customer 6 gets both flags, while 2, 4, 8 and 10 are repeat customers only.
        if (i % 2 == 0)
            c["customer_insights"] = QJsonObject { { "is_repeat_customer", true }, { "is_vip_customer", i % 6 == 0 } };
        // The same id, name and colour as the first entry of peopleScreenCatalogue(); keep the two
        // in step.
        if (i % 5 == 0)
            c["tags"] = QJsonArray { QJsonObject { { "id", 1 }, { "name", "Family" }, { "color", "#0ea5e9" } } };
        out.append(c);
    }
    return out;
}

FakeResponse peopleScreenList(int count)
{
    return FakeResponse::json({ { "data", peopleScreenRows(count) } });
}

FakeResponse peopleScreenSilent()
{
    // The body is irrelevant, as the request stays pending for good. That freezes a loading or
    // saving state, so it can be checked and grabbed without a race.
    FakeResponse r = FakeResponse::json({});
    r.neverAnswer = true;
    return r;
}

FakeResponse peopleScreenHeld(FakeResponse r)
{
    // Unlike peopleScreenSilent(), this answer does arrive, once the test calls releaseHeld(). The
    // response is taken by value, so the caller's own copy keeps its flag.
    r.held = true;
    return r;
}

QJsonArray peopleScreenCatalogue()
{
    // Only the second tag has the "auto" kind, which the dialog marks with an extra "Automatic"
    // label after the name. Tests refer to these entries by id and, in one case, by position.
    return { QJsonObject { { "id", 1 }, { "name", "Family" }, { "color", "#0ea5e9" } },
        QJsonObject { { "id", 2 }, { "name", "Regular" }, { "color", "#f59e0b" }, { "kind", "auto" } },
        QJsonObject { { "id", 3 }, { "name", "Corporate" }, { "color", "#64748b" } } };
}

// The texts of the visible labels under an item, in tree order.
void collectPeopleScreenTexts(QQuickItem* item, QStringList& out)
{
    // Buttons' glyphs are no cell text.
    if (!item || !item->isVisible() || item->inherits("QQuickAbstractButton"))
        return;
    // Other items, text inputs among them, also have a "text" property, so the type check below
    // keeps only real labels. An item's own text comes before its children's, and a null or hidden
    // item adds nothing, which lets callers pass the result of a failed lookup.
    const QString text = item->property("text").toString();
    if (!text.isEmpty() && item->inherits("QQuickText"))
        out << text;
    for (QQuickItem* child : item->childItems())
        collectPeopleScreenTexts(child, out);
}
}

// Records where the screen navigates.
class PeopleScreensNavigator : public QObject {
    Q_OBJECT
public:
    // Both lists grow by one on each push, so the arguments at an index belong to the route at the
    // same index.
    QStringList routes;
    QVariantList arguments;
    Q_INVOKABLE void push(const QString& route, const QVariant& args = {})
    {
        routes << route;
        arguments << args;
    }
};

// The customers list and the tags dialog in each state, over the real
// controllers and a fake back office; the states are grabbed (set
// BRELVO_SCREENSHOTS to a folder to keep the PNGs) and must show no QML
// warning.
class TestPeopleScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<CustomersRig> rig;
    // Built on the rig's api, so it has to be released before the rig.
    std::unique_ptr<CustomerForms> forms;
    std::unique_ptr<PeopleScreensNavigator> navigator;
    // Set by show() and registered with ServiceRegistry there, so a test can use it only after
    // load() or show().
    UserListController* table = nullptr;
    // Declared last, so that even plain member destruction takes the screen down before the
    // objects it was given.
    std::unique_ptr<QmlScreenHarness> harness;

    bool load(const FakeResponse& list, bool online = true)
    {
        // The result says whether the QML loaded, so callers wrap it in QVERIFY. The list answer
        // is registered even when offline, and before show(), because the screen fetches the list
        // by itself as it opens.
        rig = std::make_unique<CustomersRig>();
        rig->reach(online);
        rig->fake.on("GET", kPeopleScreenListPath, list);
        return show();
    }
    bool show()
    {
        // Separate from load() so that a test can prepare the rig in its own way first, as
        // demoOutlet() does. It needs an existing rig, since both the forms and the table
        // controller take its api.
        forms = std::make_unique<CustomerForms>(&rig->api);
        navigator = std::make_unique<PeopleScreensNavigator>();
        table = ServiceRegistry::instance().put(new UserListController(&rig->api));
        harness = std::make_unique<QmlScreenHarness>();
        // The navigator goes in as a plain QObject*; QML still finds push() through the
        // meta-object because it is Q_INVOKABLE.
        const QVariantMap props { { "controller", QVariant::fromValue(table) },
            { "forms", QVariant::fromValue(forms.get()) },
            { "navigator", QVariant::fromValue(static_cast<QObject*>(navigator.get())) } };
        return harness->load(QUrl("qrc:/Brelvo/Customers/qml/CustomersListScreen.qml"), props, { 1366, 768 });
    }
    void shot(const QString& name)
    {
        // Settling first lets pending changes reach the picture and late QML warnings reach the
        // report. A failing QVERIFY in this helper marks the test as failed but returns only from
        // the helper, so the caller runs on.
        harness->settle();
        QVERIFY(!harness->grabAndKeep("people_" + name).isNull());
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }
    QQuickItem* item(const QString& objectName) const { return harness->findInWindow(objectName); }
    QString textOf(const QString& objectName) const
    {
        // A missing item gives a text that names it, so a comparison fails with a useful message,
        // and a comparison with an empty string cannot pass by accident.
        QQuickItem* found = item(objectName);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
    }
    bool shown(const QString& objectName) const
    {
        // False for a hidden item and for one that does not exist. A negated check therefore also
        // passes on a misspelled or renamed objectName.
        QQuickItem* found = item(objectName);
        return found && found->isVisible();
    }
    bool enabled(const QString& objectName) const
    {
        // isEnabled() takes the ancestors into account, so a button inside a disabled container
        // counts as disabled. A missing item is reported as disabled too.
        QQuickItem* found = item(objectName);
        return found && found->isEnabled();
    }
    void click(QQuickItem* target)
    {
        QVERIFY(target);
        // A grab polishes the window first, so the layouts have placed the
        // target where the tap lands.
        harness->grab();
        QVERIFY(target->isVisible());
        // The click goes to the window at the target's centre, not to the item itself, so whatever
        // lies on top there receives it. This is why tests wait for opened() before they click
        // inside a popup.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    void click(const QString& objectName) { click(item(objectName)); }
    // A row's own button ("rowTags", "rowView", "rowEdit", "rowDelete").
    void rowButton(qint64 id, const QString& button)
    {
        // The button names repeat in each row, so the row is found by its customer id first and
        // the button is then looked up inside it.
        QQuickItem* row = item(QStringLiteral("customerRow:%1").arg(id));
        QVERIFY2(row, qPrintable(QStringLiteral("no row %1").arg(id)));
        click(visualItem(row, button));
    }
    QStringList rowTexts(qint64 id) const
    {
        // The order is name, e-mail, phone, status, then badges and tags. Callers use mid(4) to
        // get just the badges and tags.
        QStringList out;
        collectPeopleScreenTexts(item(QStringLiteral("customerRow:%1").arg(id)), out);
        return out;
    }
    CustomerTagsController* tagsController() const
    {
        // The dialog exposes its controller in its "tags" property. The result is null when there
        // is no such dialog.
        QObject* dialog = popup("customerTagsDialog");
        return dialog ? qobject_cast<CustomerTagsController*>(dialog->property("tags").value<QObject*>()) : nullptr;
    }
    // A Qt Quick popup is a QObject but not a QQuickItem, so item() cannot return it; it is found
    // among the root's children and read through its properties.
    QObject* popup(const QString& objectName) const { return harness->root()->findChild<QObject*>(objectName); }
    // Up, its opening transition done.
    bool opened(const QString& objectName) const
    {
        QObject* found = popup(objectName);
        return found && found->property("opened").toBool();
    }
    bool popupShown(const QString& objectName) const
    {
        // "visible" also holds while the enter and exit transitions run, so a popup that is no
        // longer shown has finished closing.
        QObject* found = popup(objectName);
        return found && found->property("visible").toBool();
    }
    // Counts since the rig was created, the first load included. Tests take a baseline and compare
    // against it.
    int listRequests() const { return int(rig->fake.requestsTo(kPeopleScreenListPath).size()); }

private slots:
    // The snackbar is one instance shared by the whole process; a message left from an earlier
    // test could satisfy a comparison too soon.
    void init() { AppSnackbar::instance().reset(); }
    void cleanup()
    {
        // The screen goes first, while the controller, forms and navigator it is bound to still
        // exist, and the rig goes last because the others use its api. Qt Test calls this after a
        // failed test as well.
        harness.reset();
        forms.reset();
        navigator.reset();
        rig.reset();
        AppSnackbar::instance().reset();
    }

    void loadStates_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("errorTitle");
        QTest::addColumn<QString>("errorText");
        // An empty errorTitle marks the row that expects the spinner and not an error.
        QTest::newRow("loading") << peopleScreenSilent() << true << "" << "";
        // The server's own "no" must not appear: the expected texts are the client's.
        QTest::newRow("403") << FakeResponse::failure(403, "no") << true << "Access Restricted"
                             << "You don't have permission to access this section.\nContact your manager to request access.";
        QTest::newRow("error") << FakeResponse::failure(500, "no") << true << "Unable to Load" << "Failed to fetch users";
        // A good answer with three customers is ready, so the error can come only from the lost
        // connection.
        QTest::newRow("offline") << peopleScreenList(3) << false << "Unable to Load"
                                 << "No internet connection. Connect to load customers.";
    }
    void loadStates()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, online);
        QFETCH(QString, errorTitle);
        QFETCH(QString, errorText);
        QVERIFY(load(answer, online));
        if (errorTitle.isEmpty()) {
            // The list request is never answered, so the state holds for all the checks that
            // follow.
            QTRY_VERIFY(table->isLoading());
            QTRY_VERIFY(shown("customersSpinner"));
            QVERIFY(!shown("customersRows"));
            QVERIFY(!shown("customersEmpty"));
        } else {
            QTRY_VERIFY(shown("customersError"));
            QCOMPARE(textOf("errorTitle"), errorTitle);
            QCOMPARE(textOf("errorMessage"), errorText);
            QVERIFY(!shown("customersRows"));
            QVERIFY(!shown("customersEmpty"));
            QVERIFY(!shown("customersSpinner"));
        }
        QVERIFY(!shown("customersPagination"));
        // The data tag names the picture, for example "people_offline".
        shot(QString::fromLatin1(QTest::currentDataTag()));
    }

    // Each column as the table shows it: the e-mail or "N/A", the code joined
    // to the phone, the status, the insight badges then the tags.
    void rowsWithBadgesAndTags()
    {
        QVERIFY(load(peopleScreenList(25)));
        QTRY_VERIFY(shown("customersRows"));
        QCOMPARE(textOf("customersCount"), QStringLiteral("25 registered customers"));
        // Row 10 is the last one on the first page, so once it exists the rows before it can be
        // read.
        QTRY_VERIFY(item("customerRow:10"));
        QCOMPARE(rowTexts(1), QStringList({ "Guest 01", "guest 01@example.in", "+91987650001", "Active" }));
        QCOMPARE(rowTexts(3), QStringList({ "Guest 03", "N/A", "+91987650003", "Active" }));
        // 4 is divisible by 4 and by 2, hence inactive and repeat; 6 below is divisible by 3 and
        // by 6, hence no e-mail and both badges, VIP first.
        QCOMPARE(rowTexts(4), QStringList({ "Guest 04", "guest 04@example.in", "+91987650004", "Inactive", "Repeat Customer" }));
        QCOMPARE(rowTexts(6), QStringList({ "Guest 06", "N/A", "+91987650006", "Active", "VIP", "Repeat Customer" }));
        QCOMPARE(rowTexts(10),
            QStringList({ "Guest 10", "guest 10@example.in", "+919876500010", "Active", "Repeat Customer", "Family" }));
        // With ten rows per page, customer 11 belongs to page 2 and must have no row item at all.
        QVERIFY(!item("customerRow:11"));
        shot("rows");
    }

    void pagination_data()
    {
        // A rowsPerPage of 0 keeps the default of 10, a pageClicked of 0 clicks nothing, and an
        // empty showing text means that the bar must be hidden.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rowsPerPage");
        QTest::addColumn<int>("pageClicked");
        QTest::addColumn<QString>("showing");
        QTest::addColumn<QList<int>>("buttons");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("10 rows, no bar") << 10 << 0 << 0 << "" << QList<int>() << false << false;
        QTest::newRow("11 rows") << 11 << 0 << 0 << "Showing 1 to 10 of 11 customers" << QList<int>({ 1, 2 })
                                 << false << true;
        // Page 3 starts at 2 × 10 + 1 = 21 and ends at the total of 25, not at 30. It is the last
        // page, so only Previous is enabled.
        QTest::newRow("25 rows, page 3") << 25 << 0 << 3 << "Showing 21 to 25 of 25 customers"
                                         << QList<int>({ 1, 2, 3 }) << true << false;
        // 60 customers at 5 per page make 12 pages, but only five page buttons are shown; page 3
        // covers 11 to 15.
        QTest::newRow("5 per page, page 3") << 60 << 5 << 3 << "Showing 11 to 15 of 60 customers"
                                            << QList<int>({ 1, 2, 3, 4, 5 }) << true << true;
        // 30 customers fill three pages by default, so the bar is there to choose from; at 50 per
        // page they fit on one and it disappears.
        QTest::newRow("50 per page over 30") << 30 << 50 << 0 << "" << QList<int>() << false << false;
    }
    void pagination()
    {
        QFETCH(int, count);
        QFETCH(int, rowsPerPage);
        QFETCH(int, pageClicked);
        QFETCH(QString, showing);
        QFETCH(QList<int>, buttons);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        QVERIFY(load(peopleScreenList(count)));
        QTRY_COMPARE(table->totalItems(), count);
        if (rowsPerPage) {
            QTRY_VERIFY(shown("customersRowsPerPage"));
            QQuickItem* choice = item("customersRowsPerPage");
            // The signal carries a position, not a number of rows: 5 is index 0 and 50 is index 3.
            // The list here has to match the order of the choices on the screen.
            const int index = QList<int>({ 5, 10, 20, 50 }).indexOf(rowsPerPage);
            // Emitting "activated" stands in for a pick from the drop-down without opening it. The
            // handler runs within the call, so the next line can compare at once.
            QVERIFY(QMetaObject::invokeMethod(choice, "activated", Q_ARG(int, index)));
            QCOMPARE(table->rowsPerPage(), rowsPerPage);
        }
        if (pageClicked) {
            QTRY_VERIFY(shown(QStringLiteral("customersPage:%1").arg(pageClicked)));
            click(QStringLiteral("customersPage:%1").arg(pageClicked));
            QTRY_COMPARE(table->currentPage(), pageClicked);
        }
        harness->settle();
        QCOMPARE(shown("customersPagination"), !showing.isEmpty());
        if (showing.isEmpty())
            return;
        QCOMPARE(textOf("customersShowing"), showing);
        // Goes one past the 12 pages of the largest case, so buttons that must be absent are
        // checked as well as those that must be there.
        for (int page = 1; page <= 13; ++page)
            QCOMPARE(shown(QStringLiteral("customersPage:%1").arg(page)), buttons.contains(page));
        QCOMPARE(enabled("customersPrevious"), previous);
        QCOMPARE(enabled("customersNext"), next);
        QCOMPARE(textOf("customersRowsLabel"), QStringLiteral("Rows per page:"));
        QCOMPARE(item("customersRowsPerPage")->property("displayText").toString(),
            QString::number(table->rowsPerPage()));
    }

    void searchWithoutMatches()
    {
        QVERIFY(load(peopleScreenList(25)));
        QTRY_VERIFY(shown("customersPagination"));
        item("customersSearch")->setProperty("text", QStringLiteral("nobody"));
        QTRY_VERIFY(shown("customersEmpty"));
        QVERIFY(!shown("customersRows"));
        QVERIFY(!shown("customersPagination"));
        // The count follows the matches, not the 25 customers loaded.
        QCOMPARE(textOf("customersCount"), QStringLiteral("0 registered customers"));
        shot("empty_search");
        item("customersSearch")->setProperty("text", QStringLiteral("GUEST 2"));
        // The upper case text matches "Guest 20" to "Guest 25", so the search ignores case. Six
        // matches fit on one page, which keeps the bar hidden.
        QTRY_COMPARE(textOf("customersCount"), QStringLiteral("6 registered customers"));
        QVERIFY(!shown("customersPagination"));
    }

    // Cancel deletes nothing; Delete shows the spinner while the back office
    // answers, then the row is gone.
    void deleteFromTheRow()
    {
        QVERIFY(load(peopleScreenList(3)));
        QTRY_VERIFY(item("customerRow:2"));
        // Held back so that the spinner can be observed between the click and the answer.
        rig->fake.on("DELETE", QStringLiteral("/admin/customer/2"), peopleScreenHeld(FakeResponse::json({}, 200)));
        rowButton(2, "rowDelete");
        QTRY_VERIFY(popupShown("customersDeleteDialog"));
        QTRY_VERIFY(opened("customersDeleteDialog"));
        QCOMPARE(popup("customersDeleteDialog")->property("title").toString(), QStringLiteral("Delete Customer"));
        QStringList question;
        collectPeopleScreenTexts(popup("customersDeleteDialog")->property("contentItem").value<QQuickItem*>(), question);
        QCOMPARE(question, QStringList({ "Are you sure you want to delete this customer?" }));
        shot("delete_dialog");
        click("customersDeleteCancel");
        QTRY_VERIFY(!popupShown("customersDeleteDialog"));
        // Checked only after the dialog has closed, so that a request sent on closing would be
        // counted too.
        QVERIFY(rig->fake.requestsTo(QStringLiteral("/admin/customer/2")).isEmpty());

        rowButton(2, "rowDelete");
        QTRY_VERIFY(shown("customersDeleteConfirm"));
        QTRY_VERIFY(opened("customersDeleteDialog"));
        click("customersDeleteConfirm");
        QTRY_COMPARE(rig->fake.requestsTo(QStringLiteral("/admin/customer/2")).size(), 1);
        QTRY_VERIFY(shown("customersSpinner"));
        QVERIFY(!shown("customersRows"));
        rig->fake.releaseHeld();
        QTRY_VERIFY(shown("customersRows"));
        // The list stub still holds all three customers, so a row that stays away shows that the
        // controller dropped it itself and did not take it from a new load.
        QVERIFY(!item("customerRow:2"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Customer deleted successfully"));
        QCOMPARE(textOf("customersCount"), QStringLiteral("2 registered customers"));
    }

    // The add form reloads the list however it closes; the edit form opens
    // with the back office's details and reloads only after a save.
    void formPanel()
    {
        QVERIFY(load(peopleScreenList(3)));
        QTRY_VERIFY(item("customerRow:2"));
        QTRY_VERIFY(!table->isLoading());
        // Taken once loading has ended, so that the first request is already in the baseline.
        const int loads = listRequests();
        click("customersAdd");
        QTRY_VERIFY(popupShown("customersFormPanel"));
        QTRY_VERIFY(opened("customersFormPanel"));
        shot("add_panel");
        click(item("customersFormShade"));
        QTRY_VERIFY(!popupShown("customersFormPanel"));
        QTRY_COMPARE(listRequests(), loads + 1);
        QTRY_VERIFY(!table->isLoading());

        // The "(server)" suffix differs from the name in the list, so it tells the fetched details
        // from the row's own data.
        QJsonObject details = CustomersRig::customer(2, "Guest 02 (server)");
        rig->fake.on("GET", QStringLiteral("/admin/customer/show/2"), FakeResponse::envelope(details));
        rowButton(2, "rowEdit");
        QTRY_VERIFY(popupShown("customersFormPanel"));
        // No wait here: the details must already be in place by the time the panel becomes
        // visible.
        QCOMPARE(harness->root()->property("formCustomer").toMap().value("name").toString(),
            QStringLiteral("Guest 02 (server)"));
        QTRY_VERIFY(opened("customersFormPanel"));
        click(item("customersFormShade"));
        QTRY_VERIFY(!popupShown("customersFormPanel"));
        // Gives an unwanted reload time to show up before the count is compared; the one extra
        // request is from the add form.
        harness->settle();
        QCOMPARE(listRequests(), loads + 1);
    }

    void navigation()
    {
        QVERIFY(load(peopleScreenList(3)));
        QTRY_VERIFY(item("customerRow:3"));
        rowButton(3, "rowView");
        // The navigator only records, so the list stays on screen and a second button can be
        // clicked straight after the first.
        click("customersDues");
        QCOMPARE(navigator->routes, QStringList({ "/customer-detail", "/customer-dues" }));
        const QVariantMap detail = navigator->arguments.first().toMap();
        QCOMPARE(detail.keys(), QStringList({ "customerId" }));
        QCOMPARE(detail.value("customerId").toLongLong(), 3);
    }

    void tagsDialog_data()
    {
        QTest::addColumn<FakeResponse>("catalogue");
        QTest::addColumn<FakeResponse>("saveAnswer");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("saveEnabled");
        // The second answer is for the save request, which matters only in the "saving" and
        // "failed" rows; the others never press Save.
        QTest::newRow("loading") << peopleScreenSilent() << FakeResponse::envelope(QJsonArray {}) << QStringList()
                                 << false;
        QTest::newRow("empty") << FakeResponse::envelope(QJsonArray {}) << FakeResponse::envelope(QJsonArray {})
                               << QStringList({ "No tags yet. Add some in the admin panel under Customers > Tags." })
                               << false;
        QTest::newRow("not available") << FakeResponse::failure(404, "no") << FakeResponse::envelope(QJsonArray {})
                                       << QStringList({ "Customer tags are not available on the server yet." })
                                       << false;
        QTest::newRow("listed") << FakeResponse::envelope(peopleScreenCatalogue())
                                << FakeResponse::envelope(QJsonArray {})
                                << QStringList({ "Family", "Regular", "Automatic", "Corporate" }) << true;
        QTest::newRow("saving") << FakeResponse::envelope(peopleScreenCatalogue()) << peopleScreenSilent()
                                << QStringList({ "Family", "Regular", "Automatic", "Corporate" }) << false;
        // After a failure the ticks stay listed and Save is enabled again for another try. The
        // error comes last because the test reads that item last.
        QTest::newRow("failed") << FakeResponse::envelope(peopleScreenCatalogue()) << FakeResponse::failure(500, "no")
                                << QStringList({ "Family", "Regular", "Automatic", "Corporate",
                                       "Could not save the tags. Status code: 500" })
                                << true;
    }
    void tagsDialog()
    {
        QFETCH(FakeResponse, catalogue);
        QFETCH(FakeResponse, saveAnswer);
        QFETCH(QStringList, texts);
        QFETCH(bool, saveEnabled);
        const QString state = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(load(peopleScreenList(3)));
        QTRY_VERIFY(item("customerRow:2"));
        // Both answers are registered before the click, as the dialog asks for the catalogue when
        // it opens.
        rig->fake.on("GET", kPeopleScreenTagsPath, catalogue);
        rig->fake.on("PUT", QStringLiteral("/admin/pos/customer/2/tags"), saveAnswer);
        rowButton(2, "rowTags");
        QTRY_VERIFY(popupShown("customerTagsDialog"));
        QTRY_VERIFY(opened("customerTagsDialog"));
        QCOMPARE(textOf("tagsCustomerName"), QStringLiteral("Guest 02"));
        CustomerTagsController* dialog = tagsController();
        QVERIFY(dialog);
        if (state == "loading") {
            QTRY_VERIFY(shown("tagsSpinner"));
        } else {
            QTRY_VERIFY(!dialog->loading());
            QVERIFY(!shown("tagsSpinner"));
        }
        if (state == "saving" || state == "failed") {
            QTRY_VERIFY(item("tagRow:1"));
            click(visualItem(item("tagRow:1"), "tagTick"));
            // Guest 02 has no tags to begin with, so one tick gives exactly this selection.
            QTRY_COMPARE(dialog->selectedIds(), QList<qint64>({ 1 }));
            click("tagsSave");
        }
        if (state == "saving") {
            // The save is never answered, so the locked state stays: the button text changes, and
            // neither Cancel nor the ticks can be used.
            QTRY_VERIFY(dialog->saving());
            QTRY_COMPARE(textOf("tagsSave"), QStringLiteral("Saving..."));
            QVERIFY(!enabled("tagsCancel"));
            QVERIFY(!enabled("tagTick"));
        }
        if (state == "failed") {
            QTRY_VERIFY(shown("tagsErrorText"));
            QCOMPARE(textOf("tagsSave"), QStringLiteral("Save"));
            QVERIFY(enabled("tagsCancel"));
        }
        harness->settle();
        // The list, the empty text and the error text are gathered in one go, so a part that
        // should be hidden but is shown makes the comparison fail.
        QStringList body;
        collectPeopleScreenTexts(item("tagsList"), body);
        collectPeopleScreenTexts(item("tagsEmptyText"), body);
        collectPeopleScreenTexts(item("tagsErrorText"), body);
        QCOMPARE(body, texts);
        QCOMPARE(enabled("tagsSave"), saveEnabled);
        // Spaces become underscores, so "not available" gives "people_tags_not_available".
        shot("tags_" + QString(state).replace(QLatin1Char(' '), QLatin1Char('_')));
    }

    // The tags are kept by id: a tick changes its own row and makes no other
    // again, so the list stays where it was scrolled.
    void tagTickRemakesNoOtherRow()
    {
        QVERIFY(load(peopleScreenList(3)));
        QTRY_VERIFY(item("customerRow:2"));
        rig->fake.on("GET", kPeopleScreenTagsPath, FakeResponse::envelope(peopleScreenCatalogue()));
        rowButton(2, "rowTags");
        QTRY_VERIFY(item("tagRow:2"));
        QTRY_VERIFY(opened("customerTagsDialog"));
        // A QPointer turns null when its item is destroyed, so the second check of the pair below
        // detects a row that was made anew.
        const QPointer<QQuickItem> ticked = item("tagRow:1");
        const QPointer<QQuickItem> other = item("tagRow:2");
        QVERIFY(ticked && other);
        click(visualItem(ticked, "tagTick"));
        QTRY_COMPARE(tagsController()->selectedIds(), QList<qint64>({ 1 }));
        harness->settle();
        QVERIFY(ticked && other);
        QVERIFY(ticked->property("row").toMap().value("checked").toBool());
        QVERIFY(!other->property("row").toMap().value("checked").toBool());
    }

    // A save closes the dialog and the row shows the back office's tags; a
    // dismissal during the save leaves the row as it was.
    void tagsSaveReachesTheRow_data()
    {
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<QStringList>("rowChips");
        // The back office answers with "Regular" only. "Repeat Customer" comes from the insights
        // of customer 2 and is there in both cases.
        QTest::newRow("saved") << false << QStringList({ "Repeat Customer", "Regular" });
        QTest::newRow("dismissed while saving") << true << QStringList({ "Repeat Customer" });
    }
    void tagsSaveReachesTheRow()
    {
        QFETCH(bool, dismissed);
        QFETCH(QStringList, rowChips);
        QVERIFY(load(peopleScreenList(3)));
        QTRY_VERIFY(item("customerRow:2"));
        rig->fake.on("GET", kPeopleScreenTagsPath, FakeResponse::envelope(peopleScreenCatalogue()));
        rig->fake.on("PUT", QStringLiteral("/admin/pos/customer/2/tags"),
            peopleScreenHeld(FakeResponse::envelope(QJsonArray { peopleScreenCatalogue().at(1) })));
        rowButton(2, "rowTags");
        QTRY_VERIFY(item("tagRow:2"));
        QTRY_VERIFY(opened("customerTagsDialog"));
        // Guarded, so that the deletion of the controller can be observed after the dialog closes.
        QPointer<CustomerTagsController> dialog = tagsController();
        click(visualItem(item("tagRow:2"), "tagTick"));
        click("tagsSave");
        QTRY_COMPARE(rig->fake.requestsTo(QStringLiteral("/admin/pos/customer/2/tags")).size(), 1);
        // The body carries just the ids of the ticked tags, under "tag_ids".
        QCOMPARE(rig->fake.requestsTo(QStringLiteral("/admin/pos/customer/2/tags")).first().json(),
            QJsonObject({ { "tag_ids", QJsonArray { 2 } } }));
        if (dismissed)
            QTest::mouseClick(harness->window(), Qt::LeftButton, {}, QPoint(20, 20));
        // The save is still held here, so the dialog may be gone only if the click outside
        // dismissed it; without that click it must still be up.
        QTRY_COMPARE(dismissed, !popupShown("customerTagsDialog"));
        // In the dismissed case the answer arrives after the dialog has closed, and must not
        // change the row.
        rig->fake.releaseHeld();
        QTRY_VERIFY(!popupShown("customerTagsDialog"));
        // The dialog's controller goes with the dialog.
        QTRY_VERIFY(dialog.isNull());
        harness->settle();
        QStringList texts = rowTexts(2);
        QCOMPARE(texts.mid(4), rowChips);
    }

    // What the demo outlet serves the People page: its customers, the three
    // tags with the automatic one, tag saving, deletion and the details.
    void demoOutlet()
    {
        // Does not use load(), which would register its own list answer; the seed supplies all the
        // answers here and has to be in place before show().
        rig = std::make_unique<CustomersRig>();
        rig->reach(true);
        DemoSeed::seed(rig->fake);
        QVERIFY(show());
        QTRY_COMPARE(textOf("customersCount"), QStringLiteral("10 registered customers"));
        QTRY_VERIFY(item("customerRow:313"));
        QCOMPARE(rowTexts(313).mid(4), QStringList({ "Repeat Customer", "Regular" }));

        rowButton(313, "rowTags");
        QTRY_VERIFY(item("tagRow:3"));
        QStringList catalogue;
        collectPeopleScreenTexts(item("tagsList"), catalogue);
        QCOMPARE(catalogue, QStringList({ "Gold member", "Regular", "Automatic", "Allergy: nuts" }));
        QTRY_VERIFY(opened("customerTagsDialog"));
        click(visualItem(item("tagRow:1"), "tagTick"));
        click("tagsSave");
        QTRY_VERIFY(!popupShown("customerTagsDialog"));
        // The new tag joins "Regular" and does not replace it, and it comes first, as it does in
        // the catalogue.
        QTRY_COMPARE(rowTexts(313).mid(4), QStringList({ "Repeat Customer", "Gold member", "Regular" }));
        shot("demo");

        rowButton(318, "rowDelete");
        QTRY_VERIFY(shown("customersDeleteConfirm"));
        QTRY_VERIFY(opened("customersDeleteDialog"));
        click("customersDeleteConfirm");
        QTRY_COMPARE(AppSnackbar::instance().message(), QStringLiteral("Customer deleted successfully"));
        QTRY_VERIFY(!popupShown("customersDeleteDialog"));

        rowButton(314, "rowEdit");
        QTRY_VERIFY(popupShown("customersFormPanel"));
        // The list has changed by now, but editing another customer still has to bring up that
        // customer's details.
        QCOMPARE(harness->root()->property("formCustomer").toMap().value("email").toString(),
            QStringLiteral("priya.raman@mail.example"));
        QTRY_VERIFY(opened("customersFormPanel"));
        click(item("customersFormShade"));
        QTRY_VERIFY(!popupShown("customersFormPanel"));

        const int loads = listRequests();
        click("customersRefresh");
        QTRY_COMPARE(listRequests(), loads + 1);
        QTRY_VERIFY(!table->isLoading());
        // After a fresh request the deletion and the saved tag are still there, so the demo back
        // office kept them and they are not just local changes on the screen.
        QCOMPARE(textOf("customersCount"), QStringLiteral("9 registered customers"));
        QTRY_VERIFY(item("customerRow:313"));
        QVERIFY(!item("customerRow:318"));
        QCOMPARE(rowTexts(313).mid(4), QStringList({ "Repeat Customer", "Gold member", "Regular" }));
    }
};

// Creates the application and runs the private slots, each _data slot feeding the test of the same
// name. The .moc include is needed because the Q_OBJECT classes are defined in a source file and
// not in a header.
QTEST_MAIN(TestPeopleScreens)
#include "tst_people_screens.moc"
