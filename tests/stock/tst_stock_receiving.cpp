/*
 * Runs the stock record parsers and both stock receiving controllers against a local fake server,
 * and checks what they store, send, show and save. init() builds a fresh clock, terminal, server
 * and service registry for each data row, and cleanup() takes them down in reverse. A test scripts
 * answers by path, drives a controller, waits for its busy flag or task, then compares the
 * recorded requests, the snackbar, the viewer's opened paths and the uncaught errors. Answers can
 * be held and released, which fixes the order in which overlapping requests end, and time limits
 * are reached by advancing the manual clock.
 */
#include "ApiHttpOverrides.h"
#include "ApiService.h"
#include "AppSnackbar.h"
#include "ChallanFiles.h"
#include "Clock.h"
#include "DemoStockReceiving.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "IncomingTransfer.h"
#include "IncomingTransfersController.h"
#include "JsonKinds.h"
#include "ReplyArrival.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StockIssue.h"
#include "StockIssuesController.h"
#include "StoreInfoManager.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
// Compared as a whole sentence, so it has to match the controller's wording exactly. The issues
// controller shows it for connection trouble; the transfers controller does not replace its text
// this way.
const QString kOfflineText
    = QStringLiteral("Internet connection required. Please check your network and try again.");

// Smallest row that parses as an issue: only the id is required. The default status equals the
// issue list's default filter, and id 8 gets the reference "SI-8".
QJsonObject receivingIssue(int id, const QString& status = QStringLiteral("issued"))
{
    return { { "id", id }, { "status", status }, { "reference_number", QStringLiteral("SI-%1").arg(id) } };
}

// Smallest row that parses as a transfer. The status is written out although a missing one would
// read as "pending" too.
QJsonObject receivingTransfer(int id, const QString& status = QStringLiteral("pending"))
{
    return { { "id", id }, { "status", status } };
}

// Wraps rows the way the list endpoints answer: the outer "data" is the page and the inner "data"
// its rows. A default QJsonValue is null, not undefined, so a caller that names no last page sends
// "last_page": null, which the controllers read as 1.
FakeResponse receivingPage(const QJsonArray& rows, const QJsonValue& lastPage = QJsonValue())
{
    QJsonObject page { { "data", rows } };
    // Only an explicitly undefined value leaves the key out; the "absent" row of lastPage_data
    // depends on that.
    if (!lastPage.isUndefined())
        page.insert("last_page", lastPage);
    return FakeResponse::json({ { "success", true }, { "data", page } });
}

// Keeps the list's order, so a comparison with these ids checks the sequence of rows as well as
// which rows are there.
QList<qint64> receivingIssueIds(const StockIssuesController& c)
{
    QList<qint64> ids;
    for (const StockIssue& i : c.issues())
        ids << i.id;
    return ids;
}

// Counterpart of receivingIssueIds for the transfer list; tests that run on both controllers
// choose between the two.
QList<qint64> receivingTransferIds(const IncomingTransfersController& c)
{
    QList<qint64> ids;
    for (const IncomingTransfer& t : c.transfers())
        ids << t.id;
    return ids;
}

using ReceivingQuery = QList<QPair<QString, QString>>;

// The error a load ended with; empty when it ended well.
QCoro::Task<QString> receivingErrorOf(QCoro::Task<> load)
{
    // The task is a by-value parameter, so it lives in this coroutine's frame until the load has
    // ended. Turning the exception into text lets a test inspect it after waitFor instead of
    // having it thrown there.
    try {
        co_await std::move(load);
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

// A viewer that records what it was asked to open, and may refuse.
struct RecordingViewer {
    // Paths in the order they were asked for. A refused path is recorded too, which lets
    // challanFailures look for the file afterwards.
    QStringList opened;
    // Read at each call through the captured pointer, so a test may set it before or after the
    // controller is built.
    bool refuse = false;
    ChallanFiles::PdfOpener opener()
    {
        // Captures this viewer by address, so the viewer must outlive every controller that was
        // given the opener. As a member of the test class it does.
        return [this](const QString& path, QString* message) {
            opened << path;
            // The caller may pass no place for the message, so the pointer is checked before it is
            // written through.
            if (refuse && message)
                *message = QStringLiteral("no viewer for PDF");
            return !refuse;
        };
    }
};
} // namespace


// The stock issue and transfer records, and both stock receiving
// controllers over a fake back office under the manual clock.
class TestStockReceiving : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    // Created after the clock and destroyed before it, so that it exists only while the manual
    // clock is installed.
    std::unique_ptr<SignedOutTerminal> terminal;
    // Holds the scripted answers and the record of requests. A new one for each row means that
    // request counts start at zero.
    std::unique_ptr<FakeBackOffice> fake;
    // Shared by every controller a test builds, so its list mixes issue and transfer challans.
    RecordingViewer viewer;
    // Texts of errors from loads that nobody waited on. Both controllers append here, so a count
    // covers the two together.
    QStringList uncaught;

    // Stores a tenant and branch of 1 with the given device. Id 0 stands for no device: the issue
    // list then sends no device_id, while id 7 adds device_id=7.
    void setDevice(int deviceId)
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 1 }, { "branchId", 1 },
            { "device", QJsonObject { { "id", deviceId } } } });
    }
    // Builds a controller outside the registry, owned by the test. It loads nothing by itself, so
    // request counts start with the test's own first call; firstRequests covers the load that
    // registration starts.
    std::unique_ptr<StockIssuesController> issues()
    {
        auto c = std::make_unique<StockIssuesController>(nullptr, viewer.opener());
        // The null parent leaves ownership with the unique_ptr alone.
        c->setUncaughtErrors([this](const QString& e) { uncaught << e; });
        return c;
    }
    // Same set-up for the transfers controller. Tests that cover both usually build both, and the
    // idle one should stay idle.
    std::unique_ptr<IncomingTransfersController> transfers()
    {
        auto c = std::make_unique<IncomingTransfersController>(nullptr, viewer.opener());
        c->setUncaughtErrors([this](const QString& e) { uncaught << e; });
        return c;
    }
    // Callers wait for a request, or check the size, before taking first() or last(), since an
    // empty list has neither.
    QList<RecordedRequest> sent(const QString& path) const { return fake->requestsTo(path); }

private slots:
    // Runs before every data row, not just once per test function. The steps build on each other:
    // the clock comes first, the server must listen before its address is written into the
    // settings, and the settings and device are in place before the ApiService is registered.
    void init()
    {
        // A fixed local time that moves only when a test calls advance(), so time limits do not
        // depend on how fast the machine is.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 18), QTime(9, 30), Qt::LocalTime));
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        // Qt's test mode redirects the standard writable locations to separate test folders, so
        // the saved challans and the blocker files of challanFailures stay out of the user's own
        // application data.
        QStandardPaths::setTestModeEnabled(true);
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        setDevice(0);
        ServiceRegistry::instance().put(new ApiService);
        AppSnackbar::instance().reset();
        // Assigns into the existing member instead of making a new object, so its address stays
        // the same. No controller from an earlier row is alive at this point.
        viewer = RecordingViewer();
        uncaught.clear();
    }
    // Undoes init() in reverse. The registered services go before the server they talk to, and the
    // clock is uninstalled before it is destroyed, so that Clock does not keep a pointer to a
    // deleted object.
    void cleanup()
    {
        AppSnackbar::instance().reset();
        ServiceRegistry::instance().reset();
        fake.reset();
        QStandardPaths::setTestModeEnabled(false);
        terminal.reset();
        Clock::setInstance(nullptr);
        clock.reset();
    }

    // ------------------------------------------------------------ records

    void discrepancyFlag_data()
    {
        // Only the JSON boolean true raises the flag. The number 1 and the text "true" count as
        // false, unlike quantities, which are also read from text.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("flag");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("number 1") << QJsonValue(1) << false;
        QTest::newRow("text true") << QJsonValue("true") << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void discrepancyFlag()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, flag);
        QJsonObject json { { "id", 1 } };
        // Undefined marks a key that is missing from the record, which is a different case from a
        // key holding null.
        if (!value.isUndefined())
            json.insert("has_discrepancy", value);
        QCOMPARE(StockIssue::fromJson(json).hasDiscrepancy, flag);
    }

    // Quantities read leniently; a transfer line's received quantity falls
    // back to its quantity, then 0.
    void quantities_data()
    {
        QTest::addColumn<QJsonValue>("quantity");
        QTest::addColumn<QJsonValue>("received");
        QTest::addColumn<double>("issued");
        QTest::addColumn<QVariant>("issueReceived"); // invalid: none
        // Each row is parsed both as an issue line and as a transfer line. An issue line keeps "no
        // received quantity" as a state of its own; a transfer line always ends up with a number.
        QTest::addColumn<double>("transferReceived");
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("text 12.5") << QJsonValue("12.5") << none << 12.5 << QVariant() << 12.5;
        QTest::newRow("text abc") << QJsonValue("abc") << none << 0.0 << QVariant() << 0.0;
        QTest::newRow("numbers") << QJsonValue(5) << QJsonValue(4) << 5.0 << QVariant(4.0) << 4.0;
        // An unreadable received quantity counts as missing, not as 0: the issue line has none and
        // the transfer line falls back to the quantity, 5.
        QTest::newRow("received abc") << QJsonValue(5) << QJsonValue("abc") << 5.0 << QVariant() << 5.0;
        // The spaces around the number are ignored, so " 7.25 " reads as 7.25, and a null received
        // quantity falls back in the same way as a missing one.
        QTest::newRow("received null") << QJsonValue(" 7.25 ") << QJsonValue() << 7.25 << QVariant() << 7.25;
        QTest::newRow("neither") << none << none << 0.0 << QVariant() << 0.0;
    }
    void quantities()
    {
        QFETCH(QJsonValue, quantity);
        QFETCH(QJsonValue, received);
        QFETCH(double, issued);
        QFETCH(QVariant, issueReceived);
        QFETCH(double, transferReceived);
        QJsonObject line { { "id", 3 } };
        if (!quantity.isUndefined())
            line.insert("quantity", quantity);
        if (!received.isUndefined())
            line.insert("received_quantity", received);
        const StockIssueItem item = StockIssueItem::fromJson(line);
        QCOMPARE(item.quantity, issued);
        // Compared before the value is read: a mismatch ends the test function here, so the
        // dereference below runs only when a value exists.
        QCOMPARE(item.receivedQuantity.has_value(), issueReceived.isValid());
        if (issueReceived.isValid())
            QCOMPARE(*item.receivedQuantity, issueReceived.toDouble());
        QCOMPARE(IncomingTransferItem::fromJson(line).receivedQuantity, transferReceived);
    }

    // A name is taken only from an object, with "name" before "full_name". A bare text or number
    // in place of the user gives no name, and it does not fail the record.
    void userNames_data()
    {
        QTest::addColumn<QJsonValue>("user");
        QTest::addColumn<QVariant>("name"); // invalid: none
        QTest::newRow("text") << QJsonValue("Anita") << QVariant();
        QTest::newRow("number") << QJsonValue(12) << QVariant();
        QTest::newRow("full name only") << QJsonValue(QJsonObject { { "full_name", "Anita Rao" } })
                                        << QVariant("Anita Rao");
        QTest::newRow("name first") << QJsonValue(QJsonObject { { "name", "Anita" }, { "full_name", "Anita Rao" } })
                                    << QVariant("Anita");
        // A number in the name field is turned into text, so 42 becomes "42".
        QTest::newRow("numeric name") << QJsonValue(QJsonObject { { "name", 42 } }) << QVariant("42");
        QTest::newRow("empty object") << QJsonValue(QJsonObject {}) << QVariant();
    }
    void userNames()
    {
        QFETCH(QJsonValue, user);
        QFETCH(QVariant, name);
        const StockIssue issue = StockIssue::fromJson({ { "id", 1 }, { "issued_by", user }, { "received_by", user } });
        // An invalid QVariant becomes an empty optional, which keeps "no name" apart from a name
        // that is an empty text.
        const std::optional<QString> expected
            = name.isValid() ? std::optional<QString>(name.toString()) : std::nullopt;
        // The same user value was put under both keys, so issuer and receiver are held to one
        // rule.
        QCOMPARE(issue.issuedBy, expected);
        QCOMPARE(issue.receivedBy, expected);
    }

    // Covers where a line's name and unit come from: the inventory's raw material, then its
    // production item, then a raw material on the line itself, and last the line's own item_name
    // and unit.
    void itemNames_data()
    {
        QTest::addColumn<QJsonObject>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        const QJsonObject raw { { "id", 9 }, { "name", "Flour" }, { "purchase_unit", "kg" } };
        QTest::newRow("inventory raw material") << QJsonObject { { "inventory", QJsonObject { { "raw_material", raw } } } } << "Flour" << "kg";
        // A null raw_material counts as absent, so the production item supplies the name. It has
        // no unit, and the unit becomes an empty text.
        QTest::newRow("inventory production item, raw null")
            << QJsonObject { { "inventory", QJsonObject { { "raw_material", QJsonValue() },
                                 { "production_item", QJsonObject { { "name", "Dough" } } } } } }
            << "Dough" << "";
        // Once an inventory object is present it decides alone: even when it is empty, the line's
        // own item_name "x" is not used.
        QTest::newRow("inventory without either") << QJsonObject { { "inventory", QJsonObject {} }, { "item_name", "x" } } << "" << "";
        QTest::newRow("raw material") << QJsonObject { { "raw_material", raw } } << "Flour" << "kg";
        // The line's own unit may be a number; 5 is read as the text "5".
        QTest::newRow("own name and unit") << QJsonObject { { "item_name", "Butter" }, { "unit", 5 } } << "Butter" << "5";
        QTest::newRow("nothing") << QJsonObject {} << "" << "";
    }
    void itemNames()
    {
        QFETCH(QJsonObject, line);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        // Added here because a line without an integer id would throw before its name could be
        // compared.
        line.insert("id", 1);
        const StockIssueItem item = StockIssueItem::fromJson(line);
        QCOMPARE(item.itemName, name);
        QCOMPARE(item.unit, unit);
    }

    // The two record types treat a missing status differently. A transfer becomes "pending" and
    // can be received, while an issue keeps an empty status and cannot.
    void transferDefaults()
    {
        const IncomingTransfer t = IncomingTransfer::fromJson({ { "id", 4 }, { "items", QJsonArray { QJsonObject { { "id", 1 } } } } });
        QCOMPARE(t.status, QStringLiteral("pending"));
        QVERIFY(t.canReceive());
        // The escape is an em dash, shown when the record names no source shop.
        QCOMPARE(t.sourceShopName, QStringLiteral("\u2014"));
        // With no reference to use, the challan is named after the record's id.
        QCOMPARE(t.challanName(), QStringLiteral("4"));
        QVERIFY(!t.items.first().isMatched());
        const StockIssue i = StockIssue::fromJson({ { "id", 4 } });
        QCOMPARE(i.status, QString());
        QVERIFY(!i.canReceive());
        // The status is compared with its case, so "Issued" does not count as "issued".
        QVERIFY(!StockIssue::fromJson({ { "id", 4 }, { "status", "Issued" } }).canReceive());
    }

    // A missing or non-integer id anywhere, or a nested value of the wrong
    // kind, fails the whole record.
    void unreadableRecords_data()
    {
        QTest::addColumn<QJsonObject>("json");
        // Chooses the parser: true reads the JSON as a transfer, false as a stock issue.
        QTest::addColumn<bool>("transfer");
        QTest::newRow("issue without id") << QJsonObject { { "status", "issued" } } << false;
        // Ids are strict where quantities are lenient: the text "5" is refused, not converted.
        QTest::newRow("issue id as text") << QJsonObject { { "id", "5" } } << false;
        QTest::newRow("issue id decimal") << QJsonObject { { "id", 5.5 } } << false;
        QTest::newRow("issue id null") << QJsonObject { { "id", QJsonValue() } } << false;
        QTest::newRow("location id as text") << QJsonObject { { "id", 1 }, { "from_location", QJsonObject { { "id", "3" } } } } << false;
        QTest::newRow("location as text") << QJsonObject { { "id", 1 }, { "to_location", "Store" } } << false;
        QTest::newRow("items as object") << QJsonObject { { "id", 1 }, { "items", QJsonObject {} } } << false;
        // The record's own id is fine here; a single bad line is enough to refuse the whole issue.
        QTest::newRow("line without id") << QJsonObject { { "id", 1 }, { "items", QJsonArray { QJsonObject { { "quantity", 1 } } } } } << false;
        QTest::newRow("line as text") << QJsonObject { { "id", 1 }, { "items", QJsonArray { "x" } } } << false;
        QTest::newRow("transfer without id") << QJsonObject { { "status", "pending" } } << true;
        QTest::newRow("transfer id as text") << QJsonObject { { "id", "77" } } << true;
        // An optional id is held to the same rule once it is present: it may be missing, as in
        // transferDefaults, but not given as text.
        QTest::newRow("matched id as text") << QJsonObject { { "id", 1 }, { "items", QJsonArray { QJsonObject { { "id", 2 }, { "matched_inventory_id", "12" } } } } } << true;
        QTest::newRow("branch without id") << QJsonObject { { "id", 1 }, { "branch", QJsonObject { { "name", "x" } } } } << true;
    }
    void unreadableRecords()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, transfer);
        // The macro checks the exception's type as well, so a different error thrown from the
        // parser fails the row.
        if (transfer)
            QVERIFY_THROWS_EXCEPTION(JsonKindError, IncomingTransfer::fromJson(json));
        else
            QVERIFY_THROWS_EXCEPTION(JsonKindError, StockIssue::fromJson(json));
    }

    // ------------------------------------------------------------ lists

    void firstRequests_data()
    {
        QTest::addColumn<int>("deviceId");
        // A list of pairs, not a map, so the comparison also fixes the order of the parameters:
        // device_id comes last.
        QTest::addColumn<ReceivingQuery>("issueQuery");
        QTest::newRow("no device") << 0 << ReceivingQuery { { "page", "1" }, { "per_page", "20" }, { "status", "issued" } };
        QTest::newRow("device 7") << 7
                                  << ReceivingQuery { { "page", "1" }, { "per_page", "20" }, { "status", "issued" }, { "device_id", "7" } };
    }
    // Registration loads page 1 of each default filter.
    void firstRequests()
    {
        QFETCH(int, deviceId);
        QFETCH(ReceivingQuery, issueQuery);
        setDevice(deviceId);
        fake->on("GET", "/pos/stock-issues", receivingPage({ receivingIssue(1) }));
        fake->on("GET", "/pos/incoming-transfers", receivingPage({ receivingTransfer(2) }));
        // release() hands the controller over to the registry, and put() is what sets off the
        // first load.
        auto* i = ServiceRegistry::instance().put(issues().release());
        auto* t = ServiceRegistry::instance().put(transfers().release());
        // The flag is already up when put() returns, before the event loop has had a chance to
        // deliver an answer.
        QVERIFY(i->isLoading());
        QVERIFY(t->isLoading());
        QTRY_VERIFY(!i->isLoading() && !t->isLoading());
        QCOMPARE(sent("/pos/stock-issues").size(), 1);
        QCOMPARE(sent("/pos/stock-issues").first().query.queryItems(), issueQuery);
        // The expected transfer query is the same in both rows: the device id is sent for issues
        // only.
        QCOMPARE(sent("/pos/incoming-transfers").first().query.queryItems(),
            ReceivingQuery({ { "page", "1" }, { "per_page", "20" }, { "status", "pending" } }));
        QCOMPARE(receivingIssueIds(*i), QList<qint64> { 1 });
        QCOMPARE(receivingTransferIds(*t), QList<qint64> { 2 });
        QCOMPARE(i->selectedStatus(), QStringLiteral("issued"));
        QCOMPARE(t->selectedStatus(), QStringLiteral("pending"));
    }

    // An empty status means no filter. The parameter is left out altogether instead of being sent
    // as an empty value.
    void allSendsNoStatus()
    {
        fake->on("GET", "/pos/stock-issues", receivingPage({}));
        fake->on("GET", "/pos/incoming-transfers", receivingPage({}));
        auto i = issues();
        auto t = transfers();
        i->setStatus(QString());
        t->setStatus(QString());
        QTRY_VERIFY(!i->isLoading() && !t->isLoading());
        QVERIFY(!sent("/pos/stock-issues").first().query.hasQueryItem("status"));
        QVERIFY(!sent("/pos/incoming-transfers").first().query.hasQueryItem("status"));
        // The same filter again reloads.
        i->setStatus(QString());
        QTRY_COMPARE(sent("/pos/stock-issues").size(), 2);
    }

    // A missing or null last page means one page. Fractions are cut towards zero, so 2.7 gives 2,
    // and numbers outside the range of an int stop at its limits: 3e9 becomes 2147483647 and
    // -1e300 the smallest int.
    void lastPage_data()
    {
        QTest::addColumn<QJsonValue>("lastPage");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 1;
        QTest::newRow("null") << QJsonValue() << 1;
        QTest::newRow("3.0") << QJsonValue(3.0) << 3;
        QTest::newRow("2.7 cut") << QJsonValue(2.7) << 2;
        QTest::newRow("beyond an int") << QJsonValue(3e9) << 2147483647;
        QTest::newRow("far below an int") << QJsonValue(-1e300) << int(-2147483648LL);
    }
    void lastPage()
    {
        QFETCH(QJsonValue, lastPage);
        QFETCH(int, expected);
        fake->on("GET", "/pos/stock-issues", receivingPage({ receivingIssue(1) }, lastPage));
        fake->on("GET", "/pos/incoming-transfers", receivingPage({ receivingTransfer(1) }, lastPage));
        auto i = issues();
        auto t = transfers();
        QCoro::waitFor(i->fetchIssues(true));
        QCoro::waitFor(t->fetchTransfers(true));
        QCOMPARE(i->lastPage(), expected);
        // The first page has just been loaded, so more pages exist exactly when the last page is
        // greater than 1.
        QCOMPARE(i->hasMore(), expected > 1);
        QCOMPARE(t->lastPage(), expected);
        QCOMPARE(t->hasMore(), expected > 1);
    }

    // "Load more" appends the next page; a filter change replaces from page 1.
    void loadMoreAppends()
    {
        // Row ids are derived from the page asked for: page 1 answers 11 and 12, page 2 answers 21
        // and 22. The merged list therefore shows which pages were loaded, and in what order.
        fake->on("GET", "/pos/stock-issues", [](const RecordedRequest& r) {
            const int page = r.query.queryItemValue("page").toInt();
            return receivingPage({ receivingIssue(page * 10 + 1), receivingIssue(page * 10 + 2) }, 2);
        });
        auto i = issues();
        QCoro::waitFor(i->fetchIssues());
        QVERIFY(i->hasMore());
        i->loadMore();
        // The page number moves on as soon as the request starts, without waiting for the answer.
        QCOMPARE(i->currentPage(), 2);
        QTRY_VERIFY(!i->isLoading());
        QCOMPARE(receivingIssueIds(*i), QList<qint64>({ 11, 12, 21, 22 }));
        QVERIFY(!i->hasMore());
        i->setStatus("received");
        QCOMPARE(i->issueCount(), 0); // emptied at once
        QTRY_VERIFY(!i->isLoading());
        // Ids 11 and 12 alone show that the new filter began again at page 1 and that nothing of
        // the former list was kept.
        QCOMPARE(receivingIssueIds(*i), QList<qint64>({ 11, 12 }));
        QCOMPARE(sent("/pos/stock-issues").last().query.queryItemValue("status"), QStringLiteral("received"));
    }

    // Both lists page alike: a second "Load more" while page 2 loads is
    // refused, so page 2 lands before page 3 is asked; a failed "Load more"
    // asks for the same page again; a reset while a page is out drops it.
    void pagesUnderLateAnswers_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::newRow("stock issues") << false;
        QTest::newRow("incoming transfers") << true;
    }
    void pagesUnderLateAnswers()
    {
        QFETCH(bool, transfer);
        const QString path = transfer ? QStringLiteral("/pos/incoming-transfers") : QStringLiteral("/pos/stock-issues");
        // Read by the handler when a request arrives, through references. Changing it affects
        // later requests only; an answer that is already held stays held until releaseHeld().
        bool hold = false;
        QList<int> failPages;
        fake->on("GET", path, [&](const RecordedRequest& r) {
            const int page = r.query.queryItemValue("page").toInt();
            // removeOne takes the page off the list as it fails it, so each listed page fails once
            // and the next try succeeds.
            if (failPages.removeOne(page))
                return FakeResponse::json({ { "success", false } }, 500);
            const QJsonObject row = transfer ? receivingTransfer(page * 10) : receivingIssue(page * 10);
            // With five pages in all and page 4 the furthest one asked for, loadMore() is never
            // turned down for lack of pages.
            FakeResponse answer = receivingPage({ row }, 5);
            answer.held = hold;
            return answer;
        });
        auto i = issues();
        auto t = transfers();
        const auto ids = [&] { return transfer ? receivingTransferIds(*t) : receivingIssueIds(*i); };
        const auto loading = [&] { return transfer ? t->isLoading() : i->isLoading(); };
        const auto page = [&] { return transfer ? t->currentPage() : i->currentPage(); };
        const auto more = [&] { transfer ? t->loadMore() : i->loadMore(); };
        const auto refresh = [&] { transfer ? t->refresh() : i->refresh(); };
        // The page numbers in the order the server received them, which shows both repeated and
        // skipped pages.
        const auto pagesAsked = [&] {
            QList<int> pages;
            for (const RecordedRequest& r : sent(path))
                pages << r.query.queryItemValue("page").toInt();
            return pages;
        };
        refresh();
        QTRY_VERIFY(!loading());
        QCOMPARE(ids(), QList<qint64> { 10 });

        hold = true;
        more();
        // Page 2 must really be out before the second call, or the test would not meet the overlap
        // it is about.
        QTRY_COMPARE(sent(path).size(), 2);
        more(); // while page 2 is out
        // Still 2: the refused call did not move the page number to 3, which would have skipped a
        // page later.
        QCOMPARE(page(), 2);
        fake->releaseHeld();
        QTRY_VERIFY(!loading());
        QCOMPARE(ids(), QList<qint64>({ 10, 20 }));
        QCOMPARE(pagesAsked(), QList<int>({ 1, 2 }));

        hold = false;
        // Page 3 fails once. The page number goes back to 2, so the next loadMore() asks for 3
        // again, which gives the sequence 1, 2, 3, 3.
        failPages = { 3 };
        more();
        QTRY_VERIFY(!loading());
        QCOMPARE(page(), 2);
        more();
        QTRY_VERIFY(!loading());
        QCOMPARE(ids(), QList<qint64>({ 10, 20, 30 }));
        QCOMPARE(pagesAsked(), QList<int>({ 1, 2, 3, 3 }));

        hold = true;
        more(); // page 4, answered after the reset
        QTRY_COMPARE(sent(path).size(), 5);
        // Switched off only after page 4 has arrived and been held, so the refresh below is
        // answered at once and overtakes it.
        hold = false;
        refresh();
        QTRY_COMPARE(sent(path).size(), 6);
        QTRY_COMPARE(ids(), QList<qint64> { 10 });
        // Created after page 1 has landed, so the only reply it can count is the late one for page
        // 4.
        QSignalSpy answered(ApiHttpOverrides::client(), &QNetworkAccessManager::finished);
        fake->releaseHeld();
        // Without this wait the checks below could pass simply because the late answer had not
        // arrived yet.
        QTRY_COMPARE(answered.size(), 1); // page 4's late answer has come
        QCOMPARE(ids(), QList<qint64> { 10 });
        QCOMPARE(page(), 1);
        QVERIFY(!loading());
    }

    // One unreadable row among a page's rows is skipped; the rest show.
    void junkRowsSkipped_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::newRow("stock issues") << false;
        QTest::newRow("incoming transfers") << true;
    }
    void junkRowsSkipped()
    {
        QFETCH(bool, transfer);
        const QJsonObject first = transfer ? receivingTransfer(1) : receivingIssue(1);
        const QJsonObject last = transfer ? receivingTransfer(3) : receivingIssue(3);
        // Four kinds of junk sit between two good rows: null, text, a number and an object whose
        // id is text. Ids 1 and 3 must remain, in that order.
        fake->on("GET", transfer ? "/pos/incoming-transfers" : "/pos/stock-issues",
            receivingPage({ first, QJsonValue(), QStringLiteral("junk"), 7, QJsonObject { { "id", "x" } }, last }));
        auto i = issues();
        auto t = transfers();
        if (transfer)
            QCoro::waitFor(t->fetchTransfers(true));
        else
            QCoro::waitFor(i->fetchIssues(true));
        QCOMPARE(transfer ? receivingTransferIds(*t) : receivingIssueIds(*i), QList<qint64>({ 1, 3 }));
        // Skipped rows are dropped quietly; they are not reported as errors either.
        QVERIFY(uncaught.isEmpty());
    }

    // The transfers endpoint may also answer with the rows directly under "data", without a page
    // object. There is no last page to read then, so the list counts as complete.
    void transferPlainList()
    {
        fake->on("GET", "/pos/incoming-transfers",
            FakeResponse::json({ { "success", true }, { "data", QJsonArray { receivingTransfer(5), receivingTransfer(6) } } }));
        auto t = transfers();
        QCoro::waitFor(t->fetchTransfers());
        QCOMPARE(receivingTransferIds(*t), QList<qint64>({ 5, 6 }));
        QCOMPARE(t->lastPage(), 1);
        QVERIFY(!t->hasMore());
    }

    // An answer to an older list request than the latest is dropped; the
    // busy flag belongs to the latest.
    void olderListAnswersDropped()
    {
        // The row tells which filter it answers: id 1 for "issued", id 2 for any other status.
        // Only the "issued" answer is held, so the older request ends last.
        fake->on("GET", "/pos/stock-issues", [](const RecordedRequest& r) {
            FakeResponse answer = receivingPage({ receivingIssue(r.query.queryItemValue("status") == "issued" ? 1 : 2) });
            answer.held = r.query.queryItemValue("status") == "issued";
            return answer;
        });
        auto i = issues();
        auto older = i->fetchIssues(true); // "issued", held
        // The older request has to reach the server before the filter changes, or the two would
        // not overlap.
        QTRY_COMPARE(sent("/pos/stock-issues").size(), 1);
        i->setStatus("received");
        QTRY_VERIFY(!i->isLoading());
        QCOMPARE(receivingIssueIds(*i), QList<qint64> { 2 });
        fake->releaseHeld();
        // Waiting for the older load to end proves that its answer was handled and ignored, not
        // merely still on its way.
        QCoro::waitFor(std::move(older));
        QCOMPARE(receivingIssueIds(*i), QList<qint64> { 2 });
        QVERIFY(!i->isLoading());
    }

    // A message from the server is shown as it is. Without one, each list has its own fallback
    // text, and a lost connection turns into the offline sentence for issues.
    void listFailures_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("text");
        FakeResponse dropped;
        dropped.dropConnection = true;
        QTest::newRow("issues 422") << false << FakeResponse::failure(422, "Branch closed") << "Branch closed";
        QTest::newRow("issues 500 without message") << false << FakeResponse::json({ { "success", false } }, 500)
                                                    << "Failed to load stock issues";
        QTest::newRow("issues connection lost") << false << dropped << kOfflineText;
        QTest::newRow("transfers 422") << true << FakeResponse::failure(422, "Branch closed") << "Branch closed";
        QTest::newRow("transfers 500 without message") << true << FakeResponse::json({ { "success", false } }, 500)
                                                       << "Failed to load transfers";
    }
    void listFailures()
    {
        QFETCH(bool, transfer);
        QFETCH(FakeResponse, answer);
        QFETCH(QString, text);
        fake->on("GET", transfer ? "/pos/incoming-transfers" : "/pos/stock-issues", answer);
        auto i = issues();
        auto t = transfers();
        if (transfer)
            QCoro::waitFor(t->fetchTransfers());
        else
            QCoro::waitFor(i->fetchIssues());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        QCOMPARE(AppSnackbar::instance().message(), text);
        // A failed load must lower the flag as well, or the list would look busy for good.
        QVERIFY(!i->isLoading() && !t->isLoading());
    }

    // A transfer's connection failure shows the client's text unchanged.
    void transferConnectionTextUnchanged()
    {
        FakeResponse dropped;
        dropped.dropConnection = true;
        fake->on("GET", "/pos/incoming-transfers", dropped);
        auto t = transfers();
        QCoro::waitFor(t->fetchTransfers());
        // The client's own wording is not fixed here, so the test only asks that some text is
        // shown and that it is not the offline sentence.
        QVERIFY(AppSnackbar::instance().message() != kOfflineText);
        QVERIFY(!AppSnackbar::instance().message().isEmpty());
    }

    // A page that cannot be read ends the load; a load nobody waits on
    // hands the error to the handler of uncaught errors.
    void unreadablePagesReachTheUncaughtHandler()
    {
        // The request succeeds, but the rows are a text where a list belongs. The failure
        // therefore comes from reading the page, not from the network.
        const FakeResponse unreadable
            = FakeResponse::json({ { "success", true }, { "data", QJsonObject { { "data", "rows" } } } });
        fake->on("GET", "/pos/stock-issues", unreadable);
        fake->on("GET", "/pos/incoming-transfers", unreadable);
        auto i = issues();
        auto t = transfers();
        // This load is awaited, so its error reaches the waiter and is not added to uncaught. That
        // is why the count below is 2, one for each refresh, and not 3.
        const QString error = QCoro::waitFor(receivingErrorOf(i->fetchIssues()));
        // The message quotes the key that could not be read.
        QVERIFY2(error.contains("\"data\""), qPrintable(error));
        QVERIFY(!i->isLoading());
        QCOMPARE(i->issueCount(), 0);
        i->refresh();
        t->refresh();
        QTRY_COMPARE(uncaught.size(), 2);
        QVERIFY2(uncaught.first().contains("\"data\""), qPrintable(uncaught.first()));
        QVERIFY(!i->isLoading() && !t->isLoading());
    }

    // A silent back office frees every busy flag at the standard 30 s.
    void silentBackOfficeTimesOut_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("issue list") << "issues";
        QTest::newRow("transfer list") << "transfers";
        QTest::newRow("detail") << "detail";
        QTest::newRow("receipt") << "receive";
        QTest::newRow("transfer receipt") << "receiveTransfer";
        QTest::newRow("rejection") << "reject";
        QTest::newRow("challan") << "dc";
    }
    void silentBackOfficeTimesOut()
    {
        QFETCH(QString, operation);
        FakeResponse silent;
        silent.neverAnswer = true;
        // Used for requests that no scripted path covers. Nothing is scripted in this test, so
        // each operation meets a server that never answers.
        fake->setFallback([silent](const RecordedRequest&) { return silent; });
        auto i = issues();
        auto t = transfers();
        // Set in each branch to the flag of the operation under test. It refers to the two
        // controllers above and is called only while they are alive.
        std::function<bool()> busy;
        if (operation == "issues") {
            i->refresh();
            busy = [&] { return i->isLoading(); };
        } else if (operation == "transfers") {
            t->refresh();
            busy = [&] { return t->isLoading(); };
        } else if (operation == "detail") {
            i->loadDetail(5);
            busy = [&] { return i->isLoadingDetail(); };
        } else if (operation == "receive") {
            // The returned task is dropped on purpose: the operation carries on without a waiter,
            // and its flag is watched instead.
            i->receiveIssue(5, {});
            busy = [&] { return i->isReceiving(); };
        } else if (operation == "receiveTransfer") {
            t->receiveTransfer(5, {});
            busy = [&] { return t->isSubmitting(); };
        } else if (operation == "reject") {
            t->rejectTransfer(5, QString());
            busy = [&] { return t->isSubmitting(); };
        } else {
            i->viewDc(5, "DC-5");
            busy = [&] { return i->downloadingDcId() == 5; };
        }
        // The request must have arrived before the clock moves, since the path of the recorded
        // request is used below.
        QTRY_COMPARE(fake->requests().size(), 1);
        QVERIFY(busy());
        // Stops one millisecond short of the limit. The last millisecond is added separately
        // below, which pins the limit exactly and not just roughly.
        clock->advance(ApiService::kStandardTimeoutMs - 1);
        // Its limit has not ended: the request still runs.
        QCOMPARE(repliesRunning(*ApiHttpOverrides::client(), fake->requests().first().path), 1);
        QVERIFY(busy());
        clock->advance(1);
        QTRY_VERIFY(!busy());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
    }

    // ------------------------------------------------------------ receipts

    void receipts_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // The server's "Done" does not appear in any expected text: on success the controllers
        // show their own wording, and only a refusal quotes the server.
        const FakeResponse ok = FakeResponse::json({ { "success", true }, { "message", "Done" } });
        QTest::newRow("issue received") << "issue" << ok << true << "Success" << "Stock received successfully";
        QTest::newRow("issue refused") << "issue" << FakeResponse::failure(422, "Quantities do not match") << false
                                       << "Error" << "Quantities do not match";
        QTest::newRow("transfer received") << "transfer" << ok << true << "Success" << "Transfer received successfully";
        QTest::newRow("transfer refused") << "transfer" << FakeResponse::failure(422, "Already received") << false
                                          << "Error" << "Already received";
        QTest::newRow("transfer rejected") << "reject" << ok << true << "Rejected" << "Transfer has been rejected";
        // A refusal without a message falls back to the operation's own text.
        QTest::newRow("rejection refused") << "reject" << FakeResponse::json({ { "success", false } }, 500) << false
                                           << "Error" << "Failed to reject transfer";
    }
    // The body goes as the caller built it; an accepted one reloads the
    // list from page 1.
    void receipts()
    {
        QFETCH(QString, operation);
        QFETCH(FakeResponse, answer);
        QFETCH(bool, accepted);
        QFETCH(QString, title);
        QFETCH(QString, text);
        fake->on("POST", "/pos/stock-issues/{id}/receive", answer);
        fake->on("POST", "/pos/incoming-transfers/{id}/receive", answer);
        fake->on("POST", "/pos/incoming-transfers/{id}/reject", answer);
        fake->on("GET", "/pos/stock-issues", receivingPage({ receivingIssue(1) }, 3));
        fake->on("GET", "/pos/incoming-transfers", receivingPage({ receivingTransfer(1) }, 3));
        auto i = issues();
        auto t = transfers();
        // Nested lists and a fractional quantity check that the body survives the conversion to
        // JSON at every depth.
        const QVariantMap body { { "notes", "ok" },
            { "items", QVariantList { QVariantMap { { "id", 3 }, { "received_quantity", 2.5 } } } } };
        bool result = false;
        QString path;
        if (operation == "issue") {
            result = QCoro::waitFor(i->receiveIssue(8, body));
            path = "/pos/stock-issues/8/receive";
        } else if (operation == "transfer") {
            result = QCoro::waitFor(t->receiveTransfer(8, body));
            path = "/pos/incoming-transfers/8/receive";
        } else {
            // A missing reason is still sent, as "reason": "", and the key is not left out.
            result = QCoro::waitFor(t->rejectTransfer(8, QString()));
            path = "/pos/incoming-transfers/8/reject";
        }
        QCOMPARE(result, accepted);
        QCOMPARE(sent(path).size(), 1);
        const QJsonObject expectedBody
            = operation == "reject" ? QJsonObject { { "reason", "" } } : QJsonObject::fromVariantMap(body);
        QCOMPARE(sent(path).first().json(), expectedBody);
        QCOMPARE(AppSnackbar::instance().title(), title);
        QCOMPARE(AppSnackbar::instance().message(), text);
        QVERIFY(!i->isReceiving() && !t->isSubmitting());
        const QString list = operation == "issue" ? "/pos/stock-issues" : "/pos/incoming-transfers";
        if (accepted) {
            // The controllers load nothing when built, so the single list request can only be the
            // reload after the accepted receipt.
            QTRY_COMPARE(sent(list).size(), 1);
            QCOMPARE(sent(list).first().query.queryItemValue("page"), QStringLiteral("1"));
        } else {
            // A reload would have started its request when the operation ended.
            QCoreApplication::sendPostedEvents();
            // Looks for a list request that has left the client but not yet reached the server;
            // the count below covers the ones that have arrived. Both are needed to show that
            // there was no reload.
            QCOMPARE(repliesRunning(*ApiHttpOverrides::client(), list), 0);
            QCOMPARE(sent(list).size(), 0);
        }
    }

    // ------------------------------------------------------------ challans

    void challanFiles_data()
    {
        // The prefix is added even when the name already starts with it, hence
        // "DC-DC-2026-0142.pdf".
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("issue") << false << "DC-2026-0142" << "DC-DC-2026-0142.pdf";
        QTest::newRow("transfer reference") << true << "GVF-DSP-0091" << "Transfer-DC-GVF-DSP-0091.pdf";
        // Separators become underscores while dots stay, so "../../x" turns into ".._.._x", a
        // plain file name with no folder part.
        QTest::newRow("climbing out") << false << "../../x" << "DC-.._.._x.pdf";
        QTest::newRow("slashes both ways") << true << "a/b\\c" << "Transfer-DC-a_b_c.pdf";
        // Each replaced character gives one underscore: the space, the slash and the accented
        // letter turn "DC 01/é" into "DC_01__".
        QTest::newRow("spaces and letters beyond ASCII") << false << "DC 01/é" << "DC-DC_01__.pdf";
    }
    // Saved in the application-support folder under a name that cannot
    // leave it, then opened.
    void challanFiles()
    {
        QFETCH(bool, transfer);
        QFETCH(QString, name);
        QFETCH(QString, file);
        const QByteArray pdf = DemoStockReceiving::challanPdf("T");
        FakeResponse answer;
        answer.body = pdf;
        answer.contentType = "application/pdf";
        fake->on("GET", transfer ? "/pos/incoming-transfers/{id}/dc" : "/pos/stock-issues/{id}/dc", answer);
        auto i = issues();
        auto t = transfers();
        if (transfer)
            QCoro::waitFor(t->downloadDc(9, name));
        else
            QCoro::waitFor(i->downloadDc(9, name));
        // canonicalPath() returns an empty text for a folder that does not exist, so it is read
        // after the download. It also resolves symbolic links, so the opened path is expected in
        // that form.
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).canonicalPath();
        QCOMPARE(viewer.opened, QStringList { folder + QLatin1Char('/') + file });
        QFile saved(viewer.opened.first());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), pdf);
        QVERIFY(pdf.startsWith("%PDF-1.4"));
        // A successful download shows no message; the opened document is the only sign.
        QVERIFY(!AppSnackbar::instance().showing());
        QCOMPARE(i->downloadingDcId(), 0);
        QCOMPARE(t->downloadingDcId(), 0);
    }

    // For issues, a 404 and an empty body both end in the offline sentence, while a transfer's 404
    // has its own text. A refusing viewer gives the same message for both, and a missing folder is
    // worded differently for each.
    void challanFailures_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("issue 404") << false << "404" << kOfflineText;
        QTest::newRow("transfer 404") << true << "404" << "Failed to download Delivery Challan";
        QTest::newRow("issue empty") << false << "empty" << kOfflineText;
        QTest::newRow("issue viewer refuses") << false << "viewer" << "Could not open PDF: no viewer for PDF";
        QTest::newRow("transfer viewer refuses") << true << "viewer" << "Could not open PDF: no viewer for PDF";
        QTest::newRow("issue nothing writable") << false << "unwritable"
                                                << "Could not load Delivery Challan: No writable directory found to save the PDF.";
        QTest::newRow("transfer nothing writable") << true << "unwritable"
                                                   << "Could not load DC: No writable directory found to save the PDF.";
    }
    void challanFailures()
    {
        QFETCH(bool, transfer);
        QFETCH(QString, failure);
        QFETCH(QString, text);
        FakeResponse answer;
        answer.body = DemoStockReceiving::challanPdf("T");
        // Replaces the whole answer, PDF body included; the other cases keep a successful one.
        if (failure == "404")
            answer = FakeResponse::failure(404, "Not found");
        if (failure == "empty")
            answer.body.clear();
        viewer.refuse = failure == "viewer";
        // Remembered before the change, because the environment belongs to the whole process and
        // not to this row.
        const QByteArray oldTemp = qgetenv("TMPDIR");
        if (failure == "unwritable") {
            // Every candidate folder is a plain file.
            for (auto location : { QStandardPaths::AppDataLocation, QStandardPaths::DocumentsLocation }) {
                // The folder is removed, its parent is made sure to exist, and a plain file then
                // takes the folder's name. No folder can be created at that path any more, so
                // saving there fails.
                const QString path = QStandardPaths::writableLocation(location);
                QDir(path).removeRecursively();
                QDir().mkpath(QFileInfo(path).absolutePath());
                QFile blocker(path);
                QVERIFY(blocker.open(QIODevice::WriteOnly));
            }
            const QString temp = QDir::home().filePath("temp-blocker");
            QFile blocker(temp);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            // On Unix, Qt takes the temporary folder from TMPDIR. Pointing it below a plain file
            // makes that last resort fail as well.
            qputenv("TMPDIR", (temp + "/tmp").toLocal8Bit());
        }
        fake->on("GET", transfer ? "/pos/incoming-transfers/{id}/dc" : "/pos/stock-issues/{id}/dc", answer);
        auto i = issues();
        auto t = transfers();
        if (transfer)
            QCoro::waitFor(t->downloadDc(9, "R-1"));
        else
            QCoro::waitFor(i->downloadDc(9, "R-1"));
        // Put back before the comparisons, since a failing QCOMPARE leaves the function at once
        // and later tests would inherit the blocked folder.
        if (failure == "unwritable")
            qputenv("TMPDIR", oldTemp);
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        QCOMPARE(AppSnackbar::instance().message(), text);
        QCOMPARE(i->downloadingDcId(), 0);
        QCOMPARE(t->downloadingDcId(), 0);
        // value(0) gives an empty path when nothing was opened, so the check fails cleanly where
        // first() would be undefined.
        if (failure == "viewer")
            QVERIFY(QFile::exists(viewer.opened.value(0))); // the file stays
    }

    // A second request for the challan being downloaded does nothing;
    // another record's may overlap.
    void secondChallanOfTheSameIdIgnored()
    {
        // Held answers keep both downloads open at the same time, which is the only state in which
        // a repeated request can be told from a new one.
        FakeResponse held;
        held.body = DemoStockReceiving::challanPdf("T");
        held.held = true;
        fake->on("GET", "/pos/stock-issues/{id}/dc", held);
        auto i = issues();
        i->viewDc(9, "A");
        QTRY_COMPARE(sent("/pos/stock-issues/9/dc").size(), 1);
        QCOMPARE(i->downloadingDcId(), 9);
        i->viewDc(9, "A");
        i->viewDc(10, "B");
        // Once the request for 10, sent last, has arrived, a repeated request for 9 would be
        // expected in the record too. The count for 9 is still 1.
        QTRY_COMPARE(sent("/pos/stock-issues/10/dc").size(), 1);
        QCOMPARE(sent("/pos/stock-issues/9/dc").size(), 1);
        // The field holds one id, so it names the download started last, although the one for 9 is
        // still running.
        QCOMPARE(i->downloadingDcId(), 10);
        fake->releaseHeld();
        QTRY_COMPARE(viewer.opened.size(), 2);
        // Both downloads have ended, and no id is left behind by whichever finished last.
        QCOMPARE(i->downloadingDcId(), 0);
    }

    // Each of the first seven rows holds a different sign of connection trouble, and "TIMEOUT"
    // shows that capitals do not matter. Other text, including an empty one, comes back unchanged.
    void friendlyMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("connection refused") << "Connection refused" << kOfflineText;
        QTest::newRow("timed out") << "Operation timed out" << kOfflineText;
        QTest::newRow("SocketException") << "SocketException: failed" << kOfflineText;
        QTest::newRow("host lookup") << "Failed host lookup: api" << kOfflineText;
        QTest::newRow("network") << "Network unreachable" << kOfflineText;
        QTest::newRow("timeout") << "TIMEOUT" << kOfflineText;
        QTest::newRow("ClientException") << "ClientException: x" << kOfflineText;
        QTest::newRow("other") << "Issue already received" << "Issue already received";
        QTest::newRow("empty") << "" << "";
    }
    void friendlyMessages()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // Called on the class itself, so the mapping is tested without a controller or a request.
        QCOMPARE(StockIssuesController::_friendlyErrorMessage(message), shown);
    }
};

// Supplies main() with an application object, which the event loop and the network code need. The
// class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestStockReceiving)
#include "tst_stock_receiving.moc"
