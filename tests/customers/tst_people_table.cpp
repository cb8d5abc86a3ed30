/*
 * Runs the People table's controller and its tags dialog against a faked back office, a test clock
 * and a local customer store. Tests that need a controller build a CustomersRig, set whether the
 * network is reachable and what the fake answers, then run the controller's coroutines to their
 * end with QCoro::waitFor before checking rows, notices and signals. The rig is declared before
 * the controllers that point into it, so it is destroyed after them. A slot ending in _data
 * supplies the rows that Qt Test feeds one by one to the slot of the same name.
 */
#include "AppSnackbar.h"
#include "CustomerTagsController.h"
#include "CustomersRig.h"
#include "UserListController.h"

#include <QSignalSpy>

namespace {
const QString kPeopleListPath = QStringLiteral("/admin/pos/customers");
const QString kPeopleTagsPath = QStringLiteral("/admin/pos/customer-tags");

// Customers with ids 1 to count, in id order. The number in the name is padded to two digits, so 3
// gives "Guest 03" and text order agrees with id order up to 99. A count of 0 gives an empty
// array.
QJsonArray peopleRows(int count)
{
    QJsonArray out;
    for (int i = 1; i <= count; ++i)
        out.append(CustomersRig::customer(i, QStringLiteral("Guest %1").arg(i, 2, 10, QLatin1Char('0'))));
    return out;
}

// Flattens rows to "id:name" texts, so one QCOMPARE checks which rows are there, their order and
// their names. Negative ids keep the sign, as in "-17:Kiran".
QStringList peopleNames(const QList<UserList>& rows)
{
    QStringList out;
    for (const UserList& row : rows)
        out << QStringLiteral("%1:%2").arg(row.id).arg(row.name);
    return out;
}

// The kind defaults to "manual"; tagsLoad passes "auto" for one tag to see the dialog mark that
// row.
QJsonObject peopleTag(qint64 id, const QString& name, const QString& kind = QStringLiteral("manual"))
{
    return { { "id", id }, { "name", name }, { "color", "#16a34a" }, { "kind", kind } };
}

// An answer that stays out, so the request hangs until the controller gives up by the clock.
FakeResponse peopleSilent()
{
    FakeResponse r = FakeResponse::json({});
    r.neverAnswer = true;
    return r;
}

// Hides the notice while the test's clock still runs its hide timer.
struct PeopleSnackbarGuard {
    // The notice bar is one shared instance, so a message left by an earlier test could satisfy or
    // break the checks of this one.
    PeopleSnackbarGuard() { AppSnackbar::instance().reset(); }
    // Locals are destroyed in reverse order: a guard declared after the rig resets the notice
    // while the rig and its clock still exist.
    ~PeopleSnackbarGuard() { AppSnackbar::instance().reset(); }
};

// A table loaded online with the given customers.
void loadPeople(CustomersRig& rig, UserListController& table, const QJsonValue& data)
{
    // The answer has to be in place before the fetch starts. waitFor then runs the event loop
    // until the coroutine ends, so callers can check the table straight after this returns.
    rig.answerCustomers(data);
    QCoro::waitFor(table.fetchUsersList());
}
}

// The People table: its rows, loads online and offline, search, paging and
// the row operations, and the tags dialog's controller.
class TestPeopleTable : public QObject {
    Q_OBJECT

private slots:
    // The cases start from one readable customer and change the field they are named after, so a
    // failure points at it. The row column lists just the keys worth checking and is empty for
    // unreadable customers.
    void rowReading_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QVariantMap>("row");
        const QJsonObject base = CustomersRig::customer(4, "Asha");
        // Undefined stands for a missing key and removes it, whereas Null is stored as a JSON
        // null. The e-mail cases need both forms.
        const auto with = [&base](const char* key, const QJsonValue& value) {
            QJsonObject o = base;
            if (value.isUndefined())
                o.remove(QLatin1String(key));
            else
                o.insert(QLatin1String(key), value);
            return o;
        };
        QTest::newRow("active") << base << true
                                << QVariantMap { { "email", "asha@example.in" }, { "phone", "+91987650004" }, { "active", true } };
        QTest::newRow("no e-mail") << with("email", QJsonValue::Undefined) << true
                                   << QVariantMap { { "email", "N/A" } };
        QTest::newRow("null e-mail") << with("email", QJsonValue::Null) << true
                                     << QVariantMap { { "email", "N/A" } };
        // The unchanged base customer shows as active. A status of 1 and a missing status both
        // show as inactive, and neither makes the row unreadable.
        QTest::newRow("status 1 inactive") << with("status", 1) << true << QVariantMap { { "active", false } };
        QTest::newRow("no status inactive") << with("status", QJsonValue::Undefined) << true
                                            << QVariantMap { { "active", false } };
        // With no code stored the row falls back to +91, so 987650004 is still shown as
        // +91987650004.
        QTest::newRow("no country code") << with("country_code", QJsonValue::Undefined) << true
                                         << QVariantMap { { "phone", "+91987650004" } };
        QTest::newRow("other country code") << with("country_code", "+44") << true
                                            << QVariantMap { { "phone", "+44987650004" } };
        // A phone stored with its code already in front is shown once, not
        // behind the code again.
        const auto withPhone = [&with](const char* code, const char* phone) {
            QJsonObject o = with("country_code", QLatin1String(code));
            o.insert(QStringLiteral("phone"), QLatin1String(phone));
            return o;
        };
        QTest::newRow("phone with its own code") << withPhone("+1", "+15550100123") << true
                                                 << QVariantMap { { "phone", "+15550100123" } };
        // A number that brings its own code wins over the stored one: +91 is not put before +44
        // 7700 900123, and the spaces are kept.
        QTest::newRow("phone with another code") << withPhone("+91", "+44 7700 900123") << true
                                                 << QVariantMap { { "phone", "+44 7700 900123" } };
        // From here on, a value of the wrong JSON type rejects the whole customer instead of being
        // converted: the text "5" is no status, and "4" is no id.
        QTest::newRow("status as text") << with("status", "5") << false << QVariantMap {};
        QTest::newRow("id as text") << with("id", "4") << false << QVariantMap {};
        QTest::newRow("insights not object") << with("customer_insights", QJsonArray { 1 }) << false
                                             << QVariantMap {};
        // The type check reaches inside the insights object: one flag given as text loses the row.
        // A null flag is accepted, as badgesAndTags shows.
        QTest::newRow("insight flag as text")
            << with("customer_insights", QJsonObject { { "is_vip_customer", "yes" } }) << false << QVariantMap {};
    }
    void rowReading()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, readable);
        QFETCH(QVariantMap, row);
        const std::optional<UserList> read = UserList::fromJson(json);
        QCOMPARE(bool(read), readable);
        // An unreadable customer comes back as an empty optional, which must not be dereferenced,
        // so such a case ends here.
        if (!read)
            return;
        const QVariantMap shown = read->toRowMap();
        // Walks the expected keys, not the shown ones, so toRowMap may carry further keys without
        // failing the test.
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            QCOMPARE(shown.value(it.key()), it.value());
    }

    void badgesAndTags()
    {
        QJsonObject json = CustomersRig::customer(7, "Ravi");
        // One Dormant chip is expected although is_dormant is null: at_risk alone is enough for
        // it, and the null must not make the customer unreadable.
        json["customer_insights"] = QJsonObject { { "is_repeat_customer", true }, { "is_vip_customer", true },
            { "is_dormant", QJsonValue::Null }, { "at_risk", true } };
        // A tag with id 0 or with an empty name gets no chip, so of these three only Family is
        // shown.
        json["tags"] = QJsonArray { peopleTag(3, "Family"), peopleTag(0, "No id"), peopleTag(4, "") };
        const std::optional<UserList> row = UserList::fromJson(json);
        QVERIFY(row);
        QStringList labels;
        for (const QVariant& chip : row->toRowMap().value("chips").toList())
            labels << chip.toMap().value("label").toString();
        // The order is part of the check: VIP comes before Repeat Customer, and badges come before
        // tags.
        QCOMPARE(labels, QStringList({ "VIP", "Repeat Customer", "Dormant", "Family" }));
        // copyWithTags swaps the tags and keeps the other fields, here the name. It returns a new
        // row; the one it is called on is const.
        QCOMPARE(row->copyWithTags({}).tags.size(), 0);
        QCOMPARE(row->copyWithTags({}).name, QStringLiteral("Ravi"));
    }

    // Offline: the cache sorted by name, then the waiting customers; the
    // waiting ones carry the negated number of their key.
    void offlineWithCache()
    {
        CustomersRig rig;
        QVERIFY(rig.openStore());
        // Zoe is saved first, so the expected order Amir, Zoe cannot be the order of saving.
        QVERIFY(rig.database->saveCustomers(
            { CustomersRig::customer(2, "Zoe").toVariantMap(), CustomersRig::customer(1, "Amir").toVariantMap() }));
        const BoxResult<Box*> pending = rig.database->box("pending_customers");
        QVERIFY(pending);
        // cust_17 shows up as id -17. The minus sign keeps waiting customers apart from the cached
        // ones, whose ids are positive here.
        QVERIFY((*pending)->put(QStringLiteral("cust_17"), QVariantMap { { "name", "Kiran" }, { "phone", "900" } }));
        // A key without a number, and a record without name or phone. The row must still appear,
        // with a negative id, the name Unknown and the e-mail as its user name.
        QVERIFY((*pending)->put(QStringLiteral("cust_x"), QVariantMap { { "email", "n@x.in" } }));
        rig.reach(false);
        UserListController table(&rig.api);
        QCoro::waitFor(table.fetchUsersList());
        QCOMPARE(table.errorMessage(), QString());
        QCOMPARE(table.allUsers().size(), 4);
        // The fourth row is left out of this comparison because the id made for cust_x is only
        // required to be negative.
        QCOMPARE(peopleNames(table.allUsers().mid(0, 3)), QStringList({ "1:Amir", "2:Zoe", "-17:Kiran" }));
        const UserList kiran = table.allUsers().at(2);
        // Fields the waiting record lacks are filled in: status 1, which a row shows as inactive,
        // and country code +91. The phone serves as user name when there is one.
        QCOMPARE(kiran.status, 1);
        QCOMPARE(kiran.countryCode, QStringLiteral("+91"));
        QCOMPARE(kiran.username, QStringLiteral("900"));
        const UserList unnamed = table.allUsers().at(3);
        QCOMPARE(unnamed.name, QStringLiteral("Unknown"));
        QCOMPARE(unnamed.username, QStringLiteral("n@x.in"));
        QVERIFY(unnamed.id < 0);
        // An offline load must not even try the back office.
        QVERIFY(rig.fake.requests().isEmpty());
    }

    // Offline, an empty store is an error, unlike an empty answer online, which gives an empty
    // table without a message. The loading flag has to drop on this path too.
    void offlineWithNothing()
    {
        CustomersRig rig;
        QVERIFY(rig.openStore());
        rig.reach(false);
        UserListController table(&rig.api);
        QCoro::waitFor(table.fetchUsersList());
        QCOMPARE(table.errorMessage(), QStringLiteral("No internet connection. Connect to load customers."));
        QVERIFY(!table.isLoading());
    }

    void onlineLoads_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("rows");
        // A plain text and a customer whose status is text sit between two good rows. Both are
        // left out without failing the load, so Amir and Chen remain.
        QJsonArray mixed { CustomersRig::customer(1, "Amir"), "not an object" };
        QJsonObject badStatus = CustomersRig::customer(2, "Bela");
        badStatus["status"] = "5";
        mixed.append(badStatus);
        mixed.append(CustomersRig::customer(3, "Chen"));
        QTest::newRow("array, bad rows skipped")
            << FakeResponse::json({ { "data", mixed } }) << QString() << QStringList({ "1:Amir", "3:Chen" });
        // The list may also sit under customers inside data. An object without that key is the
        // "not an array" failure further down.
        QTest::newRow("customers object")
            << FakeResponse::json({ { "data", QJsonObject { { "customers", QJsonArray { CustomersRig::customer(5, "Esha") } } } } })
            << QString() << QStringList({ "5:Esha" });
        QTest::newRow("empty array") << FakeResponse::json({ { "data", QJsonArray {} } }) << QString() << QStringList();
        // 403 has a message of its own, while 500 gets the general one. A failed load keeps the
        // rows of the load before it, hence 9:Old.
        QTest::newRow("403") << FakeResponse::failure(403, "Forbidden")
                             << QStringLiteral("HTTP 403: You don't have permission to view customers.")
                             << QStringList({ "9:Old" });
        QTest::newRow("500") << FakeResponse::failure(500, "Boom") << QStringLiteral("Failed to fetch users")
                             << QStringList({ "9:Old" });
        QTest::newRow("not an array") << FakeResponse::json({ { "data", QJsonObject { { "rows", 1 } } } })
                                      << QStringLiteral("An error occurred while fetching users")
                                      << QStringList({ "9:Old" });
    }
    void onlineLoads()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, error);
        QFETCH(QStringList, rows);
        CustomersRig rig;
        rig.reach(true);
        UserListController table(&rig.api);
        loadPeople(rig, table, QJsonArray { CustomersRig::customer(9, "Old") });
        // One row per page turns the page count into a row count, and "zzz" matches nobody, so the
        // filtered list tells whether the next load dropped the search.
        table.updateRowsPerPage(1);
        table.filterUsers("zzz");
        // Set after the first load, so that only the second fetch meets the answer under test.
        rig.fake.on("GET", kPeopleListPath, answer);
        QCoro::waitFor(table.fetchUsersList());
        QCOMPARE(table.errorMessage(), error);
        // A good load drops the search and shows its rows. A failed one leaves the search in
        // force, so this list stays empty while allUsers still holds 9:Old.
        QCOMPARE(peopleNames(table.filteredUsers()), error.isEmpty() ? rows : QStringList());
        if (error.isEmpty()) {
            // The whole list again from page 1, even with a search entered.
            QCOMPARE(peopleNames(table.allUsers()), rows);
            QCOMPARE(table.currentPage(), 1);
            // An empty table still counts one page: two rows give 2 pages, no rows give 1. The
            // explicit int is needed because size() returns a qsizetype and std::max wants both
            // arguments of one type.
            QCOMPARE(table.totalPages(), std::max<int>(1, rows.size()));
        } else {
            QCOMPARE(peopleNames(table.allUsers()), rows);
        }
        QVERIFY(!table.isLoading());
    }

    // The cache the register shares: replaced by each load without walk-in
    // records, and no fall-back to it after a failed online load.
    void cacheOfOnlineLoad()
    {
        CustomersRig rig;
        QVERIFY(rig.openStore());
        rig.reach(true);
        UserListController table(&rig.api);
        QJsonObject walkIn = CustomersRig::customer(2, "Walk-in");
        // The walk-in record carries this user name. The table still lists it, which makes two
        // rows, while the cache ends up with Amir alone.
        walkIn["username"] = "default-customer";
        loadPeople(rig, table, QJsonArray { CustomersRig::customer(1, "Amir"), walkIn });
        QCOMPARE(table.allUsers().size(), 2);
        const QVariantList cached = rig.cachedRows();
        QCOMPARE(cached.size(), 1);
        QCOMPARE(cached.first().toMap().value("name").toString(), QStringLiteral("Amir"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("capital name") << "AMIR" << QStringList({ "1:Amir" });
        QTest::newRow("e-mail") << "zoe@" << QStringList({ "2:Zoe" });
        // Digits are found inside the stored number. The country code is not searched: +91 finds
        // nobody, though rows show it in front of the phone.
        QTest::newRow("phone digits") << "50002" << QStringList({ "2:Zoe" });
        QTest::newRow("country code") << "+91" << QStringList();
        QTest::newRow("nothing") << "qqq" << QStringList();
        QTest::newRow("empty") << "" << QStringList({ "1:Amir", "2:Zoe" });
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        CustomersRig rig;
        rig.reach(true);
        UserListController table(&rig.api);
        loadPeople(rig, table, QJsonArray { CustomersRig::customer(1, "Amir"), CustomersRig::customer(2, "Zoe") });
        // An earlier search goes first, so the query has to replace it and the empty query has to
        // bring the whole list back.
        table.filterUsers("x");
        table.filterUsers(query);
        QCOMPARE(peopleNames(table.filteredUsers()), found);
        QCOMPARE(table.totalItems(), found.size());
        // A search without matches still counts as one page, but a page with no rows.
        QCOMPARE(table.totalPages(), 1);
        QCOMPARE(table.pageRows().isEmpty(), found.isEmpty());
    }

    // Typing on, deleting back and changing the list between keystrokes:
    // each search still finds exactly the rows that match it.
    void searchAsTyped()
    {
        CustomersRig rig;
        rig.reach(true);
        UserListController table(&rig.api);
        QJsonObject ana = CustomersRig::customer(1, "Ana");
        ana["email"] = "ana@mail.in";
        QJsonObject anand = CustomersRig::customer(2, "Anand");
        anand.remove("email");
        QJsonObject dana = CustomersRig::customer(3, "Dana");
        dana["email"] = "d@nand.in";
        rig.fake.on("DELETE", QStringLiteral("/admin/customer/2"), FakeResponse::json({}, 200));
        loadPeople(rig, table, QJsonArray { ana, anand, dana });
        const auto typed = [&table](const QString& text) {
            table.filterUsers(text);
            return peopleNames(table.filteredUsers());
        };
        QCOMPARE(typed("an"), QStringList({ "1:Ana", "2:Anand", "3:Dana" }));
        QCOMPARE(typed("ana"), QStringList({ "1:Ana", "2:Anand", "3:Dana" }));
        // Typing on narrows the result: neither Ana nor Dana has "anan" in the name or the e-mail.
        QCOMPARE(typed("anan"), QStringList({ "2:Anand" }));
        QCOMPARE(typed("anand"), QStringList({ "2:Anand" }));
        // "nand" does not continue "anand", so the whole list must be searched again. Narrowing
        // the last result, which held Anand alone, would miss Dana.
        QCOMPARE(typed("nand"), QStringList({ "2:Anand", "3:Dana" }));
        QCOMPARE(typed("nan"), QStringList({ "2:Anand", "3:Dana" }));
        QCOMPARE(typed("a@"), QStringList({ "1:Ana" }));
        QCOMPARE(typed("n"), QStringList({ "1:Ana", "2:Anand", "3:Dana" }));
        // Only the case changes, so the result must not.
        QCOMPARE(typed("N"), QStringList({ "1:Ana", "2:Anand", "3:Dana" }));
        QCOMPARE(typed("na"), QStringList({ "1:Ana", "2:Anand", "3:Dana" }));
        // A load shows everything; the next keystroke searches again.
        loadPeople(rig, table, QJsonArray { ana, anand, dana });
        QCOMPARE(peopleNames(table.filteredUsers()), QStringList({ "1:Ana", "2:Anand", "3:Dana" }));
        QCOMPARE(typed("nan"), QStringList({ "2:Anand", "3:Dana" }));
        // The search "nan" is still entered during the delete. Customer 2 has to leave the
        // filtered list as well, and the searches after it must not bring the row back from an
        // earlier result.
        QCoro::waitFor(table.deleteCustomer(2));
        QCOMPARE(peopleNames(table.filteredUsers()), QStringList({ "3:Dana" }));
        QCOMPARE(typed("nand"), QStringList({ "3:Dana" }));
        QCOMPARE(typed("a"), QStringList({ "1:Ana", "3:Dana" }));
    }

    void paging()
    {
        CustomersRig rig;
        rig.reach(true);
        UserListController table(&rig.api);
        // At ten rows to a page, 25 customers make three pages, the last with five rows.
        loadPeople(rig, table, peopleRows(25));
        QCOMPARE(table.totalPages(), 3);
        table.goToPage(3);
        // Indexes count from 0 and the end is exclusive: page 3 covers 20 up to 25, which are ids
        // 21 to 25.
        QCOMPARE(table.getStartIndex(), 20);
        QCOMPARE(table.getEndIndex(), 25);
        QCOMPARE(peopleNames(table.getPaginatedUsers()).first(), QStringLiteral("21:Guest 21"));
        QCOMPARE(table.getPaginatedUsers().size(), 5);
        table.goToPage(0);
        table.goToPage(4);
        QCOMPARE(table.currentPage(), 3);
        // Stepping stops at both ends: next on the last page stays at 3, and three steps back from
        // 3 end at 1, not 0.
        table.goToNextPage();
        QCOMPARE(table.currentPage(), 3);
        table.goToPreviousPage();
        table.goToPreviousPage();
        table.goToPreviousPage();
        QCOMPARE(table.currentPage(), 1);
        table.goToPage(2);
        // A new page size returns to page 1, since page 2 would now mean other rows. 25 rows at 5
        // each make 5 pages.
        table.updateRowsPerPage(5);
        QCOMPARE(table.currentPage(), 1);
        QCOMPARE(table.totalPages(), 5);

        loadPeople(rig, table, peopleRows(30));
        table.updateRowsPerPage(50);
        QCOMPARE(table.totalPages(), 1);
        QCOMPARE(table.currentPage(), 1);

        table.updateRowsPerPage(10);
        // Eleven rows at ten each spill one onto a second page, so page 1 ends at index 10 and two
        // buttons are offered, not five.
        loadPeople(rig, table, peopleRows(11));
        QCOMPARE(table.getStartIndex() + 1, 1);
        QCOMPARE(table.getEndIndex(), 10);
        QCOMPARE(table.pageNumbers(), QList<int>({ 1, 2 }));
    }

    // Up to five buttons surround the current page: page 7 sits in the middle of 5 to 9. Near an
    // end the window stops moving instead of shrinking, so page 2 still gets 1 to 5, and pages 10
    // and 11 both get 8 to 12.
    void pageButtons_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<int>>("buttons");
        QTest::newRow("page 2") << 2 << QList<int>({ 1, 2, 3, 4, 5 });
        QTest::newRow("page 4") << 4 << QList<int>({ 2, 3, 4, 5, 6 });
        QTest::newRow("page 7") << 7 << QList<int>({ 5, 6, 7, 8, 9 });
        QTest::newRow("page 10") << 10 << QList<int>({ 8, 9, 10, 11, 12 });
        QTest::newRow("page 11") << 11 << QList<int>({ 8, 9, 10, 11, 12 });
    }
    void pageButtons()
    {
        QFETCH(int, page);
        QFETCH(QList<int>, buttons);
        CustomersRig rig;
        rig.reach(true);
        UserListController table(&rig.api);
        loadPeople(rig, table, peopleRows(12));
        // Twelve rows at one per page give the 12 pages the cases assume. This has to come before
        // goToPage, because changing the size returns to page 1.
        table.updateRowsPerPage(1);
        QCOMPARE(table.totalPages(), 12);
        table.goToPage(page);
        QCOMPARE(table.pageNumbers(), buttons);
    }

    // 200, 202 and 204 all count as deleted. A 404 does not, so a customer the back office fails
    // to find stays in the table.
    void deleteAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("202") << 202 << true;
        QTest::newRow("204") << 204 << true;
        QTest::newRow("404") << 404 << false;
    }
    // A deleted customer leaves the table and the cache; the only row of the
    // last page moves the table back a page.
    void deleteAnswers()
    {
        QFETCH(int, status);
        QFETCH(bool, deleted);
        CustomersRig rig;
        PeopleSnackbarGuard notices;
        QVERIFY(rig.openStore());
        rig.reach(true);
        UserListController table(&rig.api);
        // At ten rows to a page, customer 11 is alone on page 2. Once it is gone only page 1
        // exists; after a 404 the table stays on page 2.
        loadPeople(rig, table, peopleRows(11));
        table.goToPage(2);
        FakeResponse answer = FakeResponse::json({ { "message", "ok" } }, status);
        // 204 means no content, so the delete has to succeed on the status alone, without a body
        // to read.
        if (status == 204)
            answer.body.clear();
        rig.fake.on("DELETE", QStringLiteral("/admin/customer/11"), answer);
        QSignalSpy loading(&table, &UserListController::isLoadingChanged);
        QCoro::waitFor(table.deleteCustomer(11));
        // One signal for loading going on and one for it going off.
        QCOMPARE(loading.size(), 2);
        QVERIFY(!table.isLoading());
        QCOMPARE(table.allUsers().size(), deleted ? 10 : 11);
        QCOMPARE(table.currentPage(), deleted ? 1 : 2);
        // The online load filled the cache, so it starts with the same eleven rows as the table.
        QCOMPARE(rig.cachedRows().size(), deleted ? 10 : 11);
        QCOMPARE(AppSnackbar::instance().message(),
            deleted ? QStringLiteral("Customer deleted successfully") : QStringLiteral("Failed to delete customer"));
        QCOMPARE(AppSnackbar::instance().title(), deleted ? QStringLiteral("Success") : QStringLiteral("Error"));
        // The register, offline, no longer offers it.
        const auto ids = [&rig] {
            QList<qint64> out;
            for (const QVariant& row : rig.cachedRows())
                out << row.toMap().value("id").toLongLong();
            return out;
        }();
        QCOMPARE(ids.contains(11), !deleted);
    }

    // A delete that cannot even be asked for (no back office to ask) says
    // so, and the rows and the cache stay as they were.
    void deleteThatCannotStart()
    {
        CustomersRig rig;
        PeopleSnackbarGuard notices;
        QVERIFY(rig.openStore());
        QVERIFY(rig.database->saveCustomers(
            { CustomersRig::customer(1, "Amir").toVariantMap(), CustomersRig::customer(2, "Zoe").toVariantMap() }));
        rig.reach(false);
        // There is no back office object at all. The load still works because offline it takes its
        // rows from the cache, but the delete has nothing to send through and must end in a
        // notice.
        UserListController table(nullptr);
        QCoro::waitFor(table.fetchUsersList());
        QCOMPARE(table.allUsers().size(), 2);
        QSignalSpy loading(&table, &UserListController::isLoadingChanged);
        QCoro::waitFor(table.deleteCustomer(2));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("An error occurred while deleting customer"));
        QCOMPARE(peopleNames(table.allUsers()), QStringList({ "1:Amir", "2:Zoe" }));
        QCOMPARE(rig.cachedRows().size(), 2);
        // The failing path also switches loading on and off again, so the table is not left busy.
        QCOMPARE(loading.size(), 2);
        QVERIFY(!table.isLoading());
    }

    // The form opens on the server's details or, failing those, on the cached customer; with
    // neither, a notice appears instead. The names "Chen (server)" and "Chen" tell which source
    // was used.
    void editDetails_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QString>("opened"); // the name the form opens with; empty: none
        const QJsonObject fresh { { "id", 3 }, { "name", "Chen (server)" } };
        QTest::newRow("details") << FakeResponse::json({ { "data", fresh } }) << true << "Chen (server)";
        QTest::newRow("500, cached") << FakeResponse::failure(500, "Boom") << true << "Chen";
        QTest::newRow("silent, cached") << peopleSilent() << true << "Chen";
        QTest::newRow("no data, cached") << FakeResponse::json({ { "message", "ok" } }) << true << "Chen";
        QTest::newRow("500, nothing cached") << FakeResponse::failure(500, "Boom") << false << "";
    }
    void editDetails()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, cached);
        QFETCH(QString, opened);
        CustomersRig rig;
        PeopleSnackbarGuard notices;
        QVERIFY(rig.openStore());
        if (cached)
            QVERIFY(rig.database->saveCustomers({ CustomersRig::customer(3, "Chen").toVariantMap() }));
        rig.reach(true);
        UserListController table(&rig.api);
        rig.fake.on("GET", QStringLiteral("/admin/customer/show/3"), answer);
        QSignalSpy edits(&table, &UserListController::editRequested);
        // The task is kept rather than awaited here, so that the clock can be moved while the
        // request is pending.
        auto editing = table.fetchAndEditCustomer(3);
        if (answer.neverAnswer) {
            // The request has to be out before the clock moves, or the time advanced might not
            // count towards its limit.
            QTRY_COMPARE(rig.fake.requestsTo(QStringLiteral("/admin/customer/show/3")).size(), 1);
            // The limit is 8000 on the test clock: at 7999 no form may have opened, and one more
            // step makes the controller fall back to the cached customer. Pending events are run
            // first, so that a form opened too early would be noticed.
            rig.clock.advance(7999);
            QCoreApplication::processEvents();
            QVERIFY(edits.isEmpty());
            rig.clock.advance(1);
        }
        QCoro::waitFor(std::move(editing));
        QCOMPARE(edits.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(edits.first().first().toMap().value("name").toString(), opened);
        else
            QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Failed to fetch customer details"));
    }

    // An empty list and an answer that is no list both end with no tags and no error. 403 and 404
    // have their own texts, while 500 gets one that names the code.
    void tagsLoad_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("error");
        const QJsonArray catalogue { peopleTag(1, "Family"), peopleTag(2, "Big spender", "auto") };
        QTest::newRow("200") << FakeResponse::envelope(catalogue) << QStringList({ "Family", "Big spender" }) << "";
        QTest::newRow("empty") << FakeResponse::envelope(QJsonArray {}) << QStringList() << "";
        QTest::newRow("not a list") << FakeResponse::envelope(QJsonObject { { "a", 1 } }) << QStringList() << "";
        QTest::newRow("403") << FakeResponse::failure(403, "no") << QStringList()
                             << "You do not have permission to view customer tags.";
        QTest::newRow("404") << FakeResponse::failure(404, "no") << QStringList()
                             << "Customer tags are not available on the server yet.";
        QTest::newRow("500") << FakeResponse::failure(500, "no") << QStringList()
                             << "Could not load customer tags. Status code: 500";
    }
    void tagsLoad()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QStringList, tags);
        QFETCH(QString, error);
        CustomersRig rig;
        rig.reach(true);
        rig.fake.on("GET", kPeopleTagsPath, answer);
        CustomerTagsController dialog(&rig.api, 3, "Chen", {});
        // The dialog counts as loading from its construction, before load() is called, so saving
        // is barred until the catalogue has come.
        QVERIFY(dialog.loading());
        QVERIFY(!dialog.canSave());
        QCoro::waitFor(dialog.load());
        QVERIFY(!dialog.loading());
        QStringList names;
        for (const QVariant& row : dialog.tagRows())
            names << row.toMap().value("name").toString();
        QCOMPARE(names, tags);
        QCOMPARE(dialog.errorText(), error);
        // Saving needs tags to choose from, so it stays off after an empty answer as well as after
        // an error.
        QCOMPARE(dialog.canSave(), !tags.isEmpty());
        // Row 1 is Big spender, the tag whose kind is "auto".
        if (!tags.isEmpty())
            QVERIFY(dialog.tagRows().at(1).toMap().value("auto").toBool());
    }

    // The ticked set goes to the back office (a current tag the catalogue
    // lost included) and the answer's list becomes the row's tags.
    void tagsSave_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QStringList>("rowTags"); // after the save
        QTest::addColumn<QString>("error");
        QTest::newRow("saved") << FakeResponse::envelope(QJsonArray { peopleTag(1, "Family"), peopleTag(9, "Gone") })
                               << QStringList({ "Family", "Gone" }) << "";
        // A successful answer without a list counts as saved and leaves the row with no tags; it
        // is not reported as an error.
        QTest::newRow("answer not a list") << FakeResponse::envelope(QJsonObject { { "ok", true } })
                                           << QStringList() << "";
        // A failed save must leave the row's tags alone, so Gone is still there.
        QTest::newRow("404") << FakeResponse::failure(404, "no") << QStringList({ "Gone" })
                             << "Customer tags are not available on the server yet.";
        QTest::newRow("500") << FakeResponse::failure(500, "no") << QStringList({ "Gone" })
                             << "Could not save the tags. Status code: 500";
    }
    void tagsSave()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QStringList, rowTags);
        QFETCH(QString, error);
        CustomersRig rig;
        rig.reach(true);
        UserListController table(&rig.api);
        QJsonObject chen = CustomersRig::customer(3, "Chen");
        chen["tags"] = QJsonArray { peopleTag(9, "Gone") };
        loadPeople(rig, table, QJsonArray { chen });
        rig.fake.on("GET", kPeopleTagsPath, FakeResponse::envelope(QJsonArray { peopleTag(1, "Family") }));
        rig.fake.on("PUT", QStringLiteral("/admin/pos/customer/3/tags"), answer);
        // The caller owns the dialog that openTags returns. Being declared after the table, it is
        // destroyed before it.
        std::unique_ptr<CustomerTagsController> dialog(table.openTags(3));
        QCOMPARE(dialog->customerName(), QStringLiteral("Chen"));
        QCoro::waitFor(dialog->load());
        dialog->setTicked(1, true);
        QSignalSpy saved(dialog.get(), &CustomerTagsController::saved);
        // Held rather than awaited, to see the state in between: the saving flag is already set
        // when save() hands back the task, and a second save is barred.
        auto saving = dialog->save();
        QVERIFY(dialog->saving());
        QVERIFY(!dialog->canSave());
        QCoro::waitFor(std::move(saving));
        const auto put = rig.fake.requestsTo(QStringLiteral("/admin/pos/customer/3/tags"));
        QCOMPARE(put.size(), 1);
        // The customer's current tag comes first and the newly ticked one after it. JSON arrays
        // compare in order, so 1 before 9 would fail.
        QCOMPARE(put.first().json(), QJsonObject({ { "tag_ids", QJsonArray { 9, 1 } } }));
        QCOMPARE(saved.size(), error.isEmpty() ? 1 : 0);
        QCOMPARE(dialog->errorText(), error);
        // A failed save leaves the dialog open and ready; a saved one closes.
        QCOMPARE(dialog->isOpen(), !error.isEmpty());
        if (!error.isEmpty())
            QVERIFY(dialog->canSave());
        QStringList names;
        // Read from the table, not the dialog, to see that the save reached the row.
        const QList<CustomerTag> shownTags = table.allUsers().first().tags;
        for (const CustomerTag& tag : shownTags)
            names << tag.name;
        QCOMPARE(names, rowTags);
    }

    void tagsDismissedWhileSaving()
    {
        CustomersRig rig;
        rig.reach(true);
        UserListController table(&rig.api);
        loadPeople(rig, table, QJsonArray { CustomersRig::customer(3, "Chen") });
        rig.fake.on("GET", kPeopleTagsPath, FakeResponse::envelope(QJsonArray { peopleTag(1, "Family") }));
        rig.fake.on("PUT", QStringLiteral("/admin/pos/customer/3/tags"),
            FakeResponse::envelope(QJsonArray { peopleTag(1, "Family") }));
        std::unique_ptr<CustomerTagsController> dialog(table.openTags(3));
        QCoro::waitFor(dialog->load());
        dialog->setTicked(1, true);
        auto saving = dialog->save();
        // Dismissing does not call the save back: the request is still made once, but its answer
        // must no longer change the row's tags.
        dialog->dismiss();
        // The coroutine runs on after the dismissal, so the dialog has to exist until it ends; the
        // unique_ptr keeps it to the end of the test.
        QCoro::waitFor(std::move(saving));
        QCOMPARE(rig.fake.requestsTo(QStringLiteral("/admin/pos/customer/3/tags")).size(), 1);
        QVERIFY(table.allUsers().first().tags.isEmpty());
        // An unknown id changes nothing.
        table.updateTags(77, { CustomerTag { 1, "Family" } });
        QCOMPARE(table.allUsers().size(), 1);
        QVERIFY(table.allUsers().first().tags.isEmpty());
    }
};

// Supplies main() and runs the slots. The .moc include below it is needed because a Q_OBJECT class
// defined in a .cpp file gets its meta-object code that way.
QTEST_MAIN(TestPeopleTable)
#include "tst_people_table.moc"
