/*
 * Drives the receive screens and the list screen of stock receiving against a fake back office,
 * from the text helpers up to clicks in offscreen QML. Each test sets the fake's answers first,
 * then builds a form state or a controller that fetches through the shared ApiService, and only
 * then reads the state, the screen's items or the requests the fake recorded. The two controllers
 * live in ServiceRegistry, so states, screens and checks within one test see the same instance.
 * init() and cleanup() rebuild the clock, the fake, the registry and the snackbar around each data
 * row, so no row inherits requests or notices from another.
 */
#include "ApiHttpOverrides.h"
#include "ApiService.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "DemoStockReceiving.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "IncomingTransfersController.h"
#include "QmlScreenHarness.h"
#include "ReceiveIncomingTransferState.h"
#include "ReceiveStockIssueState.h"
#include "ReplyArrival.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StockIssuesController.h"
#include "StockReceivingFormat.h"
#include "StoreInfoManager.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {
// Stands in for the terminal's navigator: records where the screen went.
class ReceivingNavigator : public QObject {
    Q_OBJECT
public:
    // push() appends to this list and to arguments together, so the same index in both describes
    // one navigation: arguments.at(0) is the id that went with pushed.at(0).
    QStringList pushed;
    QVariantList arguments;
    int pops = 0;
    Q_INVOKABLE bool push(const QString& route, const QVariant& argument)
    {
        pushed << route;
        arguments << argument;
        return true;
    }
    Q_INVOKABLE void pop() { ++pops; }
};

// Writes what the harness shows as a PNG and checks only that the file could be saved, not its
// pixels. A failing QVERIFY leaves this helper alone; the calling test is marked failed but runs
// on.
void saveReceivingPng(QmlScreenHarness& harness, const QString& name)
{
    // The temp directory is the fallback when the variable is not set, so the tests also run
    // outside a build that exports it. mkpath() succeeds on a directory that already exists, so
    // repeated runs overwrite the same images.
    const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screens/stock");
    QDir().mkpath(dir);
    QVERIFY(harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Sends a real left click through the window at the item's centre, so whatever lies on top at that
// point gets it. An 80 by 20 item at scene position (100, 40) is clicked at (140, 50). The null
// check comes first because callers pass lookup results straight in, and a failed lookup returns
// nullptr.
void clickReceivingItem(QmlScreenHarness& harness, QQuickItem* item)
{
    QVERIFY(item);
    QVERIFY(item->isVisible());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

// The visible texts under an item, in tree order.
QStringList receivingTexts(QQuickItem* item)
{
    // A null or hidden item yields an empty list and its children are not visited, so a text in
    // this list belongs to an item that is visible along with its ancestors.
    QStringList out;
    if (!item || !item->isVisible())
        return out;
    // An item without a "text" property gives an invalid QVariant, which fails the type check, so
    // plain containers add nothing themselves but their children are still searched.
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
        out << text.toString();
    for (QQuickItem* child : item->childItems())
        out << receivingTexts(child);
    return out;
}

// How many visible items carry the name.
int receivingCount(QQuickItem* item, const QString& name)
{
    // Stops at hidden items, so a button hidden on one card is not counted there. A null root
    // counts as 0, which lets a lookup result be passed in directly.
    if (!item || !item->isVisible())
        return 0;
    int n = item->objectName() == name ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        n += receivingCount(child, name);
    return n;
}

// Depth-first search for the first visible item with the name. nullptr means "not on show",
// whether the item is missing or merely hidden, and the tests use that to prove absence. A null
// root also gives nullptr, so lookups can be nested: first the card, then the button inside it.
QQuickItem* receivingItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = receivingItem(child, name))
            return found;
    return nullptr;
}

// Builds an issued record with id 1 and a single line with id 11. When received is left out, the
// key is still present and holds JSON null, because a default QJsonValue is null.
QJsonObject oneLineIssue(const QJsonValue& quantity, const QJsonValue& received = QJsonValue())
{
    return { { "id", 1 }, { "status", "issued" },
        { "items", QJsonArray { QJsonObject { { "id", 11 }, { "item_name", "Flour" }, { "quantity", quantity },
                       { "received_quantity", received } } } } };
}
} // namespace

// The receive screens' states and the three screens offscreen over the
// demo outlet's stock receiving.
class TestStockReceivingScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;
    // File paths the controllers asked to have opened. The callbacks below only note the path and
    // return true, so no viewer starts during a test.
    QStringList opened;

    // Creates the controller on first use and registers it; later calls find that same one until
    // cleanup() resets the registry. Tests must go through this rather than construct their own,
    // or the screen and the checks would look at different lists.
    StockIssuesController* issueController()
    {
        if (auto* found = ServiceRegistry::instance().find<StockIssuesController>())
            return found;
        return ServiceRegistry::instance().put(new StockIssuesController(nullptr,
            [this](const QString& path, QString*) { opened << path; return true; }));
    }
    IncomingTransfersController* transferController()
    {
        if (auto* found = ServiceRegistry::instance().find<IncomingTransfersController>())
            return found;
        return ServiceRegistry::instance().put(new IncomingTransfersController(nullptr,
            [this](const QString& path, QString*) { opened << path; return true; }));
    }
    // Runs load() to its end before returning, with the event loop turning so the fake can answer.
    // The state comes back settled, loaded or failed, so a test that wants a special answer must
    // register it with fake->on() before calling this.
    std::unique_ptr<ReceiveStockIssueState> issueState(const QVariant& id)
    {
        auto state = std::make_unique<ReceiveStockIssueState>(issueController(), id);
        QCoro::waitFor(state->load());
        return state;
    }
    std::unique_ptr<ReceiveIncomingTransferState> transferState(const QVariant& id)
    {
        auto state = std::make_unique<ReceiveIncomingTransferState>(transferController(), id);
        QCoro::waitFor(state->load());
        return state;
    }
    // Polls until neither tab's list is loading. Both controllers are checked because the list
    // screen loads both, even though it shows one at a time.
    void waitForLists()
    {
        QTRY_VERIFY(!issueController()->isLoading() && !transferController()->isLoading());
    }

private slots:
    // Qt Test runs this before each data row, not just before each test function. The order
    // matters: the fake listens before its address is read, and the address is in the environment
    // text before ApiService is created.
    void init()
    {
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 18), QTime(9, 30), Qt::LocalTime));
        // Clock is handed a bare pointer and the fixture keeps ownership, so cleanup() has to
        // clear the instance before it frees the clock.
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        QStandardPaths::setTestModeEnabled(true);
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        DemoStockReceiving::seed(*fake);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        // Tenant 1 and branch 1 are the starting point for each row; transferReceipt() saves its
        // own store info over this to try a terminal without a branch.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 1 }, { "branchId", 1 } });
        ServiceRegistry::instance().put(new ApiService);
        AppSnackbar::instance().reset();
        opened.clear();
    }
    // Undoes init() roughly in reverse. The registry is emptied while the fake still exists, so
    // the services and controllers go before the server they talk to, and the clock is unhooked
    // before it is destroyed. It also runs after a failed row.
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

    // ------------------------------------------------------------ texts

    void quantityFilter_data()
    {
        // The filter keeps the longest acceptable start of the text and cuts the rest; it does not
        // pick out the good characters. Picking would turn "12.5.3" into "12.53" and "-5" into
        // "5", but the rows want "12.5" and an empty text. A lone point is kept, since it may be
        // the start of ".5".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("pasted 12.5.3") << "12.5.3" << "12.5";
        QTest::newRow("second point typed") << "12.53" << "12.53";
        QTest::newRow("minus after 5") << "5-" << "5";
        QTest::newRow("minus before 5") << "-5" << "";
        QTest::newRow("letters") << "abc" << "";
        QTest::newRow("leading point") << ".5" << ".5";
        QTest::newRow("point alone") << "." << ".";
    }
    void quantityFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(StockReceivingFormat::filterQuantity(typed), kept);
    }

    void quantityText_data()
    {
        // Whole numbers show no decimals and all others show two. The choice is made on the value,
        // not on the rounded text: 0.002 is not whole, so it reads "0.00", while a true zero reads
        // "0".
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 10.0 << "10";
        QTest::newRow("half") << 2.5 << "2.50";
        QTest::newRow("third") << 1.0 / 3 << "0.33";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("shortage 0.002") << 0.002 << "0.00";
    }
    void quantityText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(StockReceivingFormat::quantity(value), text);
    }

    void dates_data()
    {
        // Going by the row names, inUtc is true for the list cards and false for the receive
        // screens. The flag only matters when the text carries an offset.
        QTest::addColumn<QVariant>("text"); // invalid: none
        QTest::addColumn<bool>("inUtc");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zulu") << QVariant("2024-12-31T23:30:00Z") << true << "31 Dec 2024";
        QTest::newRow("zulu on a screen") << QVariant("2024-12-31T23:30:00Z") << false << "31 Dec 2024";
        QTest::newRow("date only") << QVariant("2025-03-05") << true << "05 Mar 2025";
        QTest::newRow("microseconds") << QVariant("2025-03-05T10:00:00.000000Z") << true << "05 Mar 2025";
        // 23:30 at five hours behind UTC is 04:30 UTC on the next day, so the UTC form shows 1
        // January 2025. The row below reads the same text without conversion and stays on 31
        // December.
        QTest::newRow("offset in UTC on a card") << QVariant("2024-12-31T23:30:00-05:00") << true << "01 Jan 2025";
        QTest::newRow("offset as written on a screen") << QVariant("2024-12-31T23:30:00-05:00") << false << "31 Dec 2024";
        QTest::newRow("space separated") << QVariant("2025-03-05 22:10:00") << true << "05 Mar 2025";
        // Text that is no date is shown as it came, so the user still sees what the back office
        // sent. Only an empty or absent value turns into the dash.
        QTest::newRow("unreadable") << QVariant("next Tuesday") << true << "next Tuesday";
        QTest::newRow("empty") << QVariant("") << true << "\u2014";
        QTest::newRow("none") << QVariant() << false << "\u2014";
    }
    void dates()
    {
        QFETCH(QVariant, text);
        QFETCH(bool, inUtc);
        QFETCH(QString, shown);
        // An invalid QVariant in the row stands for "no value" and becomes nullopt, which keeps it
        // apart from the row that passes an empty string.
        const std::optional<QString> value = text.isValid() ? std::optional<QString>(text.toString()) : std::nullopt;
        QCOMPARE(StockReceivingFormat::date(value, inUtc), shown);
    }

    // ------------------------------------------------------------ issue screen

    void shortage_data()
    {
        // The suffix column is the shortage text, issued minus received, and sent is the quantity
        // that goes into the receipt. The two are separate because a difference can be too small
        // to show and still be sent exactly.
        QTest::addColumn<QJsonValue>("issued");
        QTest::addColumn<QJsonValue>("received");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<double>("sent");
        QTest::newRow("10, typed 7.5") << QJsonValue(10) << QJsonValue() << "7.5" << "-2.50" << 7.5;
        QTest::newRow("10, typed 7") << QJsonValue(10) << QJsonValue() << "7" << "-3" << 7.0;
        // These two rows fence in the tolerance: a shortage of 0.002 still shows, rounded to
        // "-0.00", while 0.0005 shows nothing. In both cases the typed quantity is sent unrounded.
        QTest::newRow("4, typed 3.998") << QJsonValue(4) << QJsonValue() << "3.998" << "-0.00" << 3.998;
        QTest::newRow("4, typed 3.9995") << QJsonValue(4) << QJsonValue() << "3.9995" << "" << 3.9995;
        // Receiving more than was issued is no shortage, so there is no suffix, and the 9 is sent
        // as typed without being capped at 5.
        QTest::newRow("5, typed 9") << QJsonValue(5) << QJsonValue() << "9" << "" << 9.0;
        // The issued quantity arrives as a JSON string here, and the 10.0 expected shows it is
        // read as a number all the same. With the field emptied, that issued quantity is what gets
        // sent.
        QTest::newRow("emptied") << QJsonValue("10") << QJsonValue() << "" << "" << 10.0;
        QTest::newRow("point alone") << QJsonValue(10) << QJsonValue() << "." << "" << 10.0;
        // The text passes the filter first and becomes 12.5, so the shortage is 20 - 12.5 = 7.5
        // and 12.5 is sent.
        QTest::newRow("pasted 12.5.3") << QJsonValue(20) << QJsonValue() << "12.5.3" << "-7.50" << 12.5;
        // A null QString means the field is never touched, unlike "" which means it was emptied.
        // The earlier received quantity of 3 fills the field, so the shortage is 5 - 3 = 2 and 3
        // is sent.
        QTest::newRow("received 3 of 5, untouched") << QJsonValue(5) << QJsonValue(3) << QString() << "-2" << 3.0;
    }
    // The suffix follows what is typed; the receipt sends the typed
    // quantity, or the issued one when nothing readable is typed.
    void shortage()
    {
        QFETCH(QJsonValue, issued);
        QFETCH(QJsonValue, received);
        QFETCH(QString, typed);
        QFETCH(QString, suffix);
        QFETCH(double, sent);
        fake->on("GET", "/pos/stock-issues/1", FakeResponse::envelope(oneLineIssue(issued, received)));
        auto state = issueState(1);
        QVERIFY(state->loaded());
        // isNull() and not isEmpty(): an empty but non-null text must still reach
        // setQuantityText(), or the "emptied" row would test an untouched field.
        if (!typed.isNull())
            state->setQuantityText(0, typed);
        QCOMPARE(state->shortageText(0), suffix);
        const QVariantMap line = state->payload().value("items").toList().first().toMap();
        QCOMPARE(line.value("id").toLongLong(), 11);
        QCOMPARE(line.value("received_quantity").toDouble(), sent);
    }

    // The whole receipt: the body, the notice, then the issue read-only as
    // the back office now holds it; the screen grabbed both ways.
    void issueReceiptGoesReadOnly()
    {
        // Issue 501 comes from the demo data seeded in init(). The state is declared before the
        // harness, so it is destroyed after the QML that is bound to it.
        auto state = issueState(501);
        QCOMPARE(state->title(), QStringLiteral("Receive Stock \u2014 #501"));
        QCOMPARE(state->quantityTexts(), QStringList({ "25", "10", "12.50" }));
        QCOMPARE(state->notesText(), QStringLiteral("Morning run"));
        QmlScreenHarness harness;
        ReceivingNavigator navigator;
        QQuickItem* screen = harness.load(QUrl("qrc:/Brelvo/Stock/qml/ReceiveStockIssueScreen.qml"),
            { { "form", QVariant::fromValue(state.get()) }, { "navigator", QVariant::fromValue(&navigator) } },
            { 1280, 800 });
        QVERIFY(screen);
        harness.settle();
        const QStringList texts = receivingTexts(screen);
        // Each expected text only has to occur inside some visible text, because the screen may
        // join a label and a value in one item. fromUtf8() is needed for the dash in the title.
        for (const char* expected : { "Receive Stock \u2014 #501", "Central Store", "Harbour St", "DC-2026-0142",
                 "SI-2026-501", "17 Dec 2026", "Anita Rao", "Issued", "View Delivery Challan", "Confirm Receipt",
                 "Items (3)", "Adjust received quantities if different from issued amount", "Flour", "kg" })
            QVERIFY2(std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(QString::fromUtf8(expected)); }),
                expected);
        // Typing into the field goes through the filter and shows the shortage.
        auto* field = receivingItem(screen, "quantityField:1");
        QVERIFY(field);
        field->forceActiveFocus();
        // Selects the prefilled "10" so that the keys replace it instead of adding to it. The
        // minus typed last is dropped by the filter, which leaves "8.5" and a shortage of 10 - 8.5
        // = 1.5.
        QTest::keyClick(harness.window(), Qt::Key_A, Qt::ControlModifier);
        for (const Qt::Key key : { Qt::Key_8, Qt::Key_Period, Qt::Key_5, Qt::Key_Minus })
            QTest::keyClick(harness.window(), key);
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("8.5"));
        QTRY_COMPARE(receivingItem(screen, "shortage:1")->property("text").toString(), QStringLiteral("-1.50"));
        // Empties the first line on purpose: the receipt checked further down must still carry its
        // issued quantity of 25. The padded notes are there to show that they are trimmed before
        // sending.
        state->setQuantityText(0, "");
        state->setNotesText("  short on sugar  ");
        saveReceivingPng(harness, "receive_issue_receivable");

        clickReceivingItem(harness, receivingItem(screen, "confirmButton"));
        QTRY_VERIFY(!state->submitting());
        // The title, notice and rows checked below belong to the issue as received, so the wait
        // goes on until the state no longer allows a receipt. The end of submitting alone does not
        // say that.
        QTRY_VERIFY(!state->canReceive());
        const auto receipts = fake->requestsTo("/pos/stock-issues/501/receive");
        QCOMPARE(receipts.size(), 1);
        QCOMPARE(receipts.first().json().value("notes").toString(), QStringLiteral("short on sugar"));
        QJsonArray lines = receipts.first().json().value("items").toArray();
        QCOMPARE(lines.size(), 3);
        // The three lines cover the three ways a quantity is settled: 25 is the issued amount
        // behind an emptied field, 8.5 was typed, and 12.5 was left as prefilled. Whole objects
        // are compared, so an extra key in a line would fail.
        QCOMPARE(lines[0].toObject(), QJsonObject({ { "id", 1 }, { "received_quantity", 25 } }));
        QCOMPARE(lines[1].toObject(), QJsonObject({ { "id", 2 }, { "received_quantity", 8.5 } }));
        QCOMPARE(lines[2].toObject(), QJsonObject({ { "id", 3 }, { "received_quantity", 12.5 } }));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Stock received successfully"));
        QCOMPARE(state->title(), QStringLiteral("Stock Issue #501"));
        QCOMPARE(state->notice(), QStringLiteral("This stock issue has already been received."));
        QCOMPARE(state->rows().at(1).toMap().value("received").toString(), QStringLiteral("8.50"));
        QCOMPARE(state->rows().at(1).toMap().value("discrepancy").toString(), QStringLiteral("-1.50"));
        QCOMPARE(state->rows().at(0).toMap().value("discrepancy").toString(), QStringLiteral("\u2014"));
        harness.settle();
        QVERIFY(receivingItem(screen, "readOnlyNotice"));
        QVERIFY(!receivingItem(screen, "confirmButton"));
        QCOMPARE(receivingItem(screen, "discrepancy:1")->property("text").toString(), QStringLiteral("-1.50"));
        saveReceivingPng(harness, "receive_issue_read_only");
        // The list behind reloads from page 1 after the receipt.
        QTRY_VERIFY(!fake->requestsTo("/pos/stock-issues").isEmpty());
    }

    void issueStatuses_data()
    {
        // Only the exact status "issued" can be received; the other rows get the read-only title
        // and a notice that says why. The notice column of the "issued" row is left empty because
        // the test compares it only when receiving is not allowed.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("tone");
        QTest::newRow("issued") << "issued" << "Receive Stock \u2014 #1" << "" << "Issued" << "blue";
        QTest::newRow("received") << "received" << "Stock Issue #1" << "This stock issue has already been received."
                                  << "Received" << "green";
        QTest::newRow("cancelled") << "cancelled" << "Stock Issue #1" << "This stock issue has been cancelled."
                                   << "Cancelled" << "red";
        QTest::newRow("draft") << "draft" << "Stock Issue #1" << "Only \"Issued\" stock can be received." << "Draft" << "grey";
        // The comparison is case-sensitive: "Issued" is treated as an unknown status, so it is not
        // receivable and its tone is grey, although the badge reads the same as for "issued".
        QTest::newRow("capitalised") << "Issued" << "Stock Issue #1" << "Only \"Issued\" stock can be received." << "Issued" << "grey";
        QTest::newRow("none") << "" << "Stock Issue #1" << "Only \"Issued\" stock can be received." << "" << "grey";
    }
    void issueStatuses()
    {
        QFETCH(QString, status);
        QFETCH(QString, title);
        QFETCH(QString, notice);
        QFETCH(QString, badge);
        QFETCH(QString, tone);
        QJsonObject issue = oneLineIssue(5);
        // An empty status in the row removes the key altogether, so "none" covers a record without
        // a status and not one with an empty string.
        if (status.isEmpty())
            issue.remove("status");
        else
            issue.insert("status", status);
        fake->on("GET", "/pos/stock-issues/1", FakeResponse::envelope(issue));
        auto state = issueState(1);
        QCOMPARE(state->title(), title);
        QCOMPARE(state->canReceive(), status == "issued");
        if (!state->canReceive())
            QCOMPARE(state->notice(), notice);
        QCOMPARE(state->badge(), badge);
        QCOMPARE(state->tone(), tone);
    }

    // A route without a whole-number id, a refused load or an answer that is
    // no record shows the error state with "Retry", never a spinner for ever.
    void errorStates_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("answer"); // "", "404", "unreadable"
        // Requests expected from the first load. An argument that is not a whole number fails
        // before anything is sent, hence 0; this holds even for the text "501", whose number is a
        // seeded issue.
        QTest::addColumn<int>("requests");
        QTest::newRow("issue id as text") << false << QVariant("501") << "" << 0;
        QTest::newRow("issue without id") << false << QVariant() << "" << 0;
        QTest::newRow("issue id 5.5") << false << QVariant(5.5) << "" << 0;
        QTest::newRow("issue 404") << false << QVariant(9) << "404" << 1;
        QTest::newRow("issue unreadable") << false << QVariant(9) << "unreadable" << 1;
        QTest::newRow("transfer id as text") << true << QVariant("77") << "" << 0;
        QTest::newRow("transfer 404") << true << QVariant(9) << "404" << 1;
        QTest::newRow("transfer unreadable") << true << QVariant(9) << "unreadable" << 1;
    }
    void errorStates()
    {
        QFETCH(bool, transfer);
        QFETCH(QVariant, argument);
        QFETCH(QString, answer);
        QFETCH(int, requests);
        const QString path = transfer ? "/pos/incoming-transfers/9" : "/pos/stock-issues/9";
        // Only the unreadable rows register an answer, a record whose id is a word. The "404" rows
        // rest on the fake's own reply for id 9, for which nothing is set up.
        if (answer == "unreadable")
            fake->on("GET", path, FakeResponse::envelope(QJsonObject { { "id", "nine" } }));
        // The states outlive the screen that reads them.
        std::unique_ptr<ReceiveStockIssueState> issue;
        std::unique_ptr<ReceiveIncomingTransferState> incoming;
        QmlScreenHarness harness;
        QQuickItem* screen = nullptr;
        // Must come before the state is built, since load() runs inside issueState() and
        // transferState() and the warning is raised there, before the screen exists.
        if (answer == "unreadable")
            harness.expectWarning("unreadable");
        if (transfer) {
            incoming = transferState(argument);
            // Neither loading nor loaded is how the states express failure; the screen then has to
            // show the error and not the spinner.
            QVERIFY(!incoming->loading() && !incoming->loaded());
            screen = harness.load(QUrl("qrc:/Brelvo/Stock/qml/ReceiveIncomingTransferScreen.qml"),
                { { "form", QVariant::fromValue(incoming.get()) } });
        } else {
            issue = issueState(argument);
            QVERIFY(!issue->loading() && !issue->loaded());
            screen = harness.load(QUrl("qrc:/Brelvo/Stock/qml/ReceiveStockIssueScreen.qml"),
                { { "form", QVariant::fromValue(issue.get()) } });
        }
        QVERIFY(screen);
        harness.settle();
        QVERIFY(receivingItem(screen, "errorState"));
        QVERIFY(!receivingItem(screen, "loadingSpinner"));
        QCOMPARE(fake->requestsTo(path).size(), requests);
        if (answer == "404")
            QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        if (QTest::currentDataTag() == QByteArray("issue unreadable"))
            saveReceivingPng(harness, "receive_issue_error");
        if (QTest::currentDataTag() == QByteArray("transfer unreadable"))
            saveReceivingPng(harness, "receive_transfer_error");
        // Retry asks again.
        clickReceivingItem(harness, receivingItem(screen, "retryButton"));
        // Retry repeats the load: with a usable id the first request and the retry make 2, while
        // an argument that gives no id still sends nothing.
        QTRY_COMPARE(fake->requestsTo(path).size(), requests == 0 ? 0 : 2);
    }

    // ------------------------------------------------------------ transfer screen

    void transferReceipt_data()
    {
        QTest::addColumn<int>("branchId");
        QTest::newRow("branch 1") << 1;
        QTest::newRow("no branch") << 0;
    }
    void transferReceipt()
    {
        QFETCH(int, branchId);
        // Replaces the store info from init(). With branchId 0 the key is left out entirely, and
        // the receipt is then expected to carry branch_id 0 rather than lack the field.
        StoreInfoManager::saveStoreInfo(branchId ? QJsonObject { { "tenantId", 1 }, { "branchId", branchId } }
                                                 : QJsonObject { { "tenantId", 1 } });
        auto state = transferState(77);
        QCOMPARE(state->title(), QStringLiteral("Receive Transfer \u2014 #77"));
        QCOMPARE(state->quantityTexts(), QStringList({ "40", "1.50" }));
        const QVariantList rows = state->rows();
        QCOMPARE(rows.at(0).toMap().value("matchText").toString(), QStringLiteral("Tomatoes"));
        QCOMPARE(rows.at(1).toMap().value("matchText").toString(), QStringLiteral("Unmatched \u2014 skip"));
        QVariantList summary = state->summaryRows();
        QCOMPARE(summary.last().toMap().value("value").toString(), QStringLiteral("\u20B94820.50"));
        // Must be connected before submit(), because the signal is emitted while waitFor() is
        // running and the spy only records what comes after it is made.
        QSignalSpy closing(state.get(), &ReceiveIncomingTransferState::closeRequested);
        state->setQuantityText(1, "99"); // over-receipt goes as typed
        state->setNotesText("left out of the receipt");
        QCoro::waitFor(state->submit());
        QCOMPARE(closing.size(), 1);
        QVERIFY(!state->submitting());
        const auto sent = fake->requestsTo("/pos/incoming-transfers/77/receive");
        QCOMPARE(sent.size(), 1);
        // Compares the whole body, so it also proves what is absent: there is no key for the notes
        // typed above, and the unmatched line goes out as "skipped" without a
        // matched_inventory_id. The first line keeps its prefilled 40.
        QCOMPARE(sent.first().json(),
            QJsonObject({ { "branch_id", branchId },
                { "items",
                    QJsonArray { QJsonObject { { "id", 701 }, { "received_quantity", 40 }, { "match_status", "matched" },
                                     { "matched_inventory_id", 12 } },
                        QJsonObject { { "id", 702 }, { "received_quantity", 99 }, { "match_status", "skipped" } } } } }));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Transfer received successfully"));
    }

    void transferRows_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("matchText");
        QTest::addColumn<QString>("matchColumn");
        QTest::addColumn<QString>("value");
        // Quantity and received quantity differ on purpose: the field must start at the received
        // 4, not at the dispatched 5.
        const QJsonObject line { { "id", 1 }, { "item_name", "Basil" }, { "quantity", 5 }, { "received_quantity", 4 } };
        // A copy, so adding the match leaves line itself unmatched for the first row.
        QJsonObject matched = line;
        matched.insert("matched_raw_material_id", 12);
        QTest::newRow("pending unmatched, received 4 of 5")
            << QJsonObject { { "id", 3 }, { "total_value", 1234.5 }, { "items", QJsonArray { line } } } << "4"
            << "Unmatched \u2014 skip" << "Skipped" << "\u20B91234.50";
        // A match id without a name still counts as matched, and the plain word "Matched" takes
        // the place of the name. No total_value is given, so no value is expected in the summary.
        QTest::newRow("matched without a name")
            << QJsonObject { { "id", 3 }, { "status", "received" }, { "items", QJsonArray { matched } } } << "4"
            << "Matched" << "Matched" << "";
        // With both quantities missing, the field falls back to "0" and the line still loads
        // instead of being refused.
        QTest::newRow("neither quantity")
            << QJsonObject { { "id", 3 }, { "items", QJsonArray { QJsonObject { { "id", 1 } } } } } << "0"
            << "Unmatched \u2014 skip" << "Skipped" << "";
    }
    void transferRows()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, field);
        QFETCH(QString, matchText);
        QFETCH(QString, matchColumn);
        QFETCH(QString, value);
        fake->on("GET", "/pos/incoming-transfers/3", FakeResponse::envelope(json));
        auto state = transferState(3);
        QCOMPARE(state->quantityTexts(), QStringList { field });
        const QVariantMap row = state->rows().first().toMap();
        QCOMPARE(row.value("matchText").toString(), matchText);
        QCOMPARE(row.value("matchColumn").toString(), matchColumn);
        // Stays empty when the summary has no "Value" row, so an expected "" means the row is left
        // out or blank. The first data row gives 1234.5, which shows with two decimals and no
        // thousands separator.
        QString shownValue;
        for (const QVariant& r : state->summaryRows())
            if (r.toMap().value("label") == "Value")
                shownValue = r.toMap().value("value").toString();
        QCOMPARE(shownValue, value);
        // Emptying the field sends the received quantity of the record.
        state->setQuantityText(0, "");
        QCOMPARE(state->payload().value("items").toList().first().toMap().value("received_quantity").toDouble(), field.toDouble());
    }

    void transferStatuses_data()
    {
        // Received and rejected transfers have notices of their own, and another status such as
        // "on hold" gets the general one. The answers carry no items at all, and the state must
        // still load and show its title.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("notice");
        QTest::newRow("received") << "received" << "Transfer #3" << "This transfer has already been received.";
        QTest::newRow("rejected") << "rejected" << "Transfer #3" << "This transfer has been rejected.";
        QTest::newRow("other") << "on hold" << "Transfer #3" << "Only pending transfers can be received.";
    }
    void transferStatuses()
    {
        QFETCH(QString, status);
        QFETCH(QString, title);
        QFETCH(QString, notice);
        fake->on("GET", "/pos/incoming-transfers/3", FakeResponse::envelope(QJsonObject { { "id", 3 }, { "status", status } }));
        auto state = transferState(3);
        QCOMPARE(state->title(), title);
        QCOMPARE(state->notice(), notice);
        QVERIFY(!state->canReceive());
    }

    // The reject dialog: "Cancel" sends nothing, "Reject" sends the trimmed
    // reason and the screen goes back.
    void rejectDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        // An invalid QVariant means that no request may go out, while QVariant("") means a request
        // goes out with an empty reason. Plain strings could not tell these two apart.
        QTest::addColumn<QVariant>("reason"); // invalid: nothing sent
        QTest::newRow("cancel") << "rejectCancel" << "damaged" << QVariant();
        QTest::newRow("reject with a reason") << "rejectConfirm" << "  damaged crates  " << QVariant("damaged crates");
        QTest::newRow("reject without one") << "rejectConfirm" << "" << QVariant("");
    }
    void rejectDialog()
    {
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(QVariant, reason);
        auto state = transferState(77);
        QmlScreenHarness harness;
        ReceivingNavigator navigator;
        QQuickItem* screen = harness.load(QUrl("qrc:/Brelvo/Stock/qml/ReceiveIncomingTransferScreen.qml"),
            { { "form", QVariant::fromValue(state.get()) }, { "navigator", QVariant::fromValue(&navigator) } });
        QVERIFY(screen);
        harness.settle();
        const QStringList texts = receivingTexts(screen);
        for (const char* expected : { "Receive Transfer \u2014 #77", "Green Valley Farms", "Harbour St", "GVF-DSP-0091",
                 "16 Dec 2026", "\u20B94820.50", "Pending", "View Delivery Challan", "Reject Transfer", "Confirm Receipt",
                 "Items (2)", "Adjust received quantities if different from dispatched amount", "Tomatoes",
                 "Unmatched \u2014 skip", "40 kg" })
            QVERIFY2(std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(QString::fromUtf8(expected)); }),
                expected);
        if (button == "rejectCancel")
            saveReceivingPng(harness, "receive_transfer_receivable");
        clickReceivingItem(harness, receivingItem(screen, "rejectButton"));
        // The dialog is looked up from the window and not from the screen, which finds it wherever
        // in the window it is parented. The same goes for the texts collected from contentItem()
        // below.
        QTRY_VERIFY(harness.findInWindow("reasonField") && harness.findInWindow("reasonField")->isVisible());
        harness.settle();
        const QStringList dialogTexts = receivingTexts(harness.window()->contentItem());
        QVERIFY(dialogTexts.contains("Add a reason (optional):"));
        // Sets the text directly instead of typing it, so the padded reason arrives in the field
        // as it stands and any trimming seen in the request was done on the way out.
        harness.findInWindow("reasonField")->setProperty("text", typed);
        if (button == "rejectCancel")
            saveReceivingPng(harness, "reject_transfer_dialog");
        clickReceivingItem(harness, harness.findInWindow(button));
        // Cancelling must leave no trace: after the screen has settled there is neither a reject
        // request nor a step back.
        if (!reason.isValid()) {
            harness.settle();
            QCOMPARE(fake->requestsTo("/pos/incoming-transfers/77/reject").size(), 0);
            QCOMPARE(navigator.pops, 0);
            return;
        }
        // Waits for the step back, the last thing expected of a rejection, so that the request and
        // the notice can then be read without polling. An empty reason is still sent as a "reason"
        // key holding "".
        QTRY_COMPARE(navigator.pops, 1);
        const auto sent = fake->requestsTo("/pos/incoming-transfers/77/reject");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json(), QJsonObject({ { "reason", reason.toString() } }));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Transfer has been rejected"));
    }

    void transferReadOnlyScreen()
    {
        // Transfer 74 in the demo data is already rejected, so the screen opens read-only: the
        // notice and the "Received" and "Match" columns are shown, and the reject and delivery
        // challan buttons are not.
        auto state = transferState(74);
        QmlScreenHarness harness;
        QQuickItem* screen = harness.load(QUrl("qrc:/Brelvo/Stock/qml/ReceiveIncomingTransferScreen.qml"),
            { { "form", QVariant::fromValue(state.get()) } });
        QVERIFY(screen);
        harness.settle();
        const QStringList texts = receivingTexts(screen);
        for (const char* expected : { "Transfer #74", "This transfer has been rejected.", "Rejected", "Received", "Match",
                 "Skipped", "6 kg", "\u20B92150.00" })
            QVERIFY2(texts.contains(QString::fromUtf8(expected)) || std::any_of(texts.begin(), texts.end(),
                         [&](const QString& t) { return t.contains(QString::fromUtf8(expected)); }),
                expected);
        QVERIFY(!receivingItem(screen, "rejectButton"));
        QVERIFY(!receivingItem(screen, "dcButton"));
        saveReceivingPng(harness, "receive_transfer_read_only");
    }

    // ------------------------------------------------------------ list screen

    // Both tabs over the demo outlet: chips, cards, their texts and actions;
    // "Receive" and "View" open the receive screens with the record's id.
    void listScreen()
    {
        QmlScreenHarness harness;
        ReceivingNavigator navigator;
        QQuickItem* screen = harness.load(QUrl("qrc:/Brelvo/Stock/qml/StockIssuesScreen.qml"),
            { { "issueController", QVariant::fromValue(issueController()) },
                { "transferController", QVariant::fromValue(transferController()) },
                { "navigator", QVariant::fromValue(&navigator) } });
        QVERIFY(screen);
        waitForLists();
        // Each tab opens with its own filter, set to what can still be received: "issued" for
        // stock issues and "pending" for transfers.
        QCOMPARE(issueController()->selectedStatus(), QStringLiteral("issued"));
        QCOMPARE(transferController()->selectedStatus(), QStringLiteral("pending"));
        clickReceivingItem(harness, receivingItem(screen, "issueChip:All"));
        QTRY_COMPARE(issueController()->issueCount(), 3);
        waitForLists();
        harness.settle();
        QStringList texts = receivingTexts(screen);
        for (const char* expected : { "Receive Stock", "Stock Issues", "External Transfers", "All", "Issued", "Received",
                 "Cancelled", "#501", "SI-2026-501", "Central Store  \u2192  Harbour St", "17 Dec 2026", "Discrepancy",
                 "Receive", "View", "View DC" })
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        QCOMPARE(receivingCount(screen, "receiveButton"), 1); // the issued one only
        QCOMPARE(receivingCount(screen, "viewButton"), 3);
        QCOMPARE(receivingCount(screen, "viewDcButton"), 1);
        QCOMPARE(receivingCount(screen, "discrepancyChip"), 1);
        saveReceivingPng(harness, "stock_issues_all");

        // Button names repeat on the cards, so the card is found first and the button only inside
        // it.
        clickReceivingItem(harness, receivingItem(receivingItem(screen, "issueCard:501"), "receiveButton"));
        clickReceivingItem(harness, receivingItem(receivingItem(screen, "issueCard:495"), "viewButton"));
        QCOMPARE(navigator.pushed, QStringList({ "/receive-stock-issue", "/receive-stock-issue" }));
        // Read as a double so that the check holds whether the id comes through QML as an integer
        // or a floating-point number.
        QCOMPARE(navigator.arguments.at(0).toDouble(), 501.0);
        QCOMPARE(navigator.arguments.at(1).toDouble(), 495.0);

        // "View DC" shows "Loading..." while its challan downloads.
        FakeResponse held;
        // A held answer lets the request arrive and be recorded but not finish, which keeps the
        // button at "Loading..." for as long as the checks need, until releaseHeld().
        held.body = DemoStockReceiving::challanPdf("held");
        held.held = true;
        fake->on("GET", "/pos/stock-issues/501/dc", held);
        clickReceivingItem(harness, receivingItem(receivingItem(screen, "issueCard:501"), "viewDcButton"));
        QTRY_COMPARE(receivingItem(receivingItem(screen, "issueCard:501"), "viewDcButton")->property("text").toString(),
            QStringLiteral("Loading..."));
        // The first request reaches the server, a second tap sends none.
        QTRY_COMPARE(fake->requestsTo("/pos/stock-issues/501/dc").size(), 1);
        clickReceivingItem(harness, receivingItem(receivingItem(screen, "issueCard:501"), "viewDcButton"));
        // A download starts its request at once: only the first one runs.
        QCoreApplication::sendPostedEvents();
        // Looks at the client side as well as the fake, because a second request could have been
        // started without having reached the server yet. Its count alone would still read 1 at
        // that moment.
        QCOMPARE(repliesRunning(*ApiHttpOverrides::client(), "/pos/stock-issues/501/dc"), 1);
        QCOMPARE(fake->requestsTo("/pos/stock-issues/501/dc").size(), 1);
        fake->releaseHeld();
        QTRY_COMPARE(opened.size(), 1);
        // The file name is "DC-" followed by the challan number, which itself starts with "DC-";
        // hence the doubled prefix.
        QVERIFY(opened.first().endsWith("/DC-DC-2026-0142.pdf"));
        QTRY_COMPARE(receivingItem(receivingItem(screen, "issueCard:501"), "viewDcButton")->property("text").toString(),
            QStringLiteral("View DC"));

        // The transfers tab keeps its own filter and rows.
        clickReceivingItem(harness, receivingItem(screen, "transfersTab"));
        harness.settle();
        texts = receivingTexts(screen);
        for (const char* expected : { "Pending", "All", "Received", "Rejected", "#77", "GVF-DSP-0091", "Green Valley Farms",
                 "16 Dec 2026", "2 items", "Receive", "View", "View DC" })
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        saveReceivingPng(harness, "incoming_transfers_pending");
        clickReceivingItem(harness, receivingItem(receivingItem(screen, "transferCard:77"), "receiveButton"));
        QCOMPARE(navigator.pushed.last(), QStringLiteral("/receive-incoming-transfer"));
        QCOMPARE(navigator.arguments.last().toDouble(), 77.0);
        // The header's refresh reloads the tab shown only.
        const qsizetype issueLoads = fake->requestsTo("/pos/stock-issues").size();
        // Both counts are taken just before the refresh, since opening the screen and tapping the
        // chip have already caused loads. What matters is the change: one more for transfers and
        // none for issues.
        const qsizetype transferLoads = fake->requestsTo("/pos/incoming-transfers").size();
        clickReceivingItem(harness, receivingItem(screen, "refreshButton"));
        QTRY_COMPARE(fake->requestsTo("/pos/incoming-transfers").size(), transferLoads + 1);
        waitForLists();
        // Checked only after both lists are idle again, so a reload of the issues started by the
        // same tap would have been counted.
        QCOMPARE(fake->requestsTo("/pos/stock-issues").size(), issueLoads);
        clickReceivingItem(harness, receivingItem(screen, "transferChip:Rejected"));
        QTRY_COMPARE(transferController()->transferCount(), 1);
        harness.settle();
        texts = receivingTexts(screen);
        // The singular is its own case: this card has one line and reads "1 item", where transfer
        // 77 reads "2 items".
        QVERIFY(texts.contains("1 item"));
        QCOMPARE(receivingCount(receivingItem(screen, "transferCards"), "receiveButton"), 0);
        QCOMPARE(receivingCount(receivingItem(screen, "transferCards"), "viewDcButton"), 0);
    }

    void listEmptyAndLoading_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("empty") << false;
        QTest::newRow("loading") << true;
    }
    void listEmptyAndLoading()
    {
        QFETCH(bool, held);
        // The list answer nests twice: the outer "data" is the page object and the inner "data"
        // its rows. Both tabs get this same empty page.
        FakeResponse none = FakeResponse::json({ { "success", true }, { "data", QJsonObject { { "data", QJsonArray {} } } } });
        none.held = held;
        fake->on("GET", "/pos/stock-issues", none);
        fake->on("GET", "/pos/incoming-transfers", none);
        QmlScreenHarness harness;
        QQuickItem* screen = harness.load(QUrl("qrc:/Brelvo/Stock/qml/StockIssuesScreen.qml"),
            { { "issueController", QVariant::fromValue(issueController()) },
                { "transferController", QVariant::fromValue(transferController()) } });
        QVERIFY(screen);
        if (held) {
            // Opening the screen loads both lists at once, one request each. Waiting for both
            // makes sure that releaseHeld() has two answers to let go.
            QTRY_COMPARE(fake->requests().size(), 2);
            harness.settle();
            QVERIFY(receivingItem(screen, "issuesSpinner"));
            QVERIFY(receivingItem(screen, "headerSpinner"));
            // While loading, the header shows its spinner in place of the refresh button, so a
            // second load cannot be started from there.
            QVERIFY(!receivingItem(screen, "refreshButton"));
            saveReceivingPng(harness, "stock_issues_loading");
            fake->releaseHeld();
        }
        waitForLists();
        harness.settle();
        QVERIFY(!receivingItem(screen, "issuesSpinner"));
        QStringList texts = receivingTexts(screen);
        QVERIFY(texts.contains("No stock issues found"));
        QVERIFY(texts.contains("Issued stock transfers will appear here"));
        QVERIFY(!receivingItem(screen, "issuesLoadMore"));
        // The held row ends in the same empty state as the other, so only the row that was not
        // held saves the images.
        if (!held)
            saveReceivingPng(harness, "stock_issues_empty");
        clickReceivingItem(harness, receivingItem(screen, "transfersTab"));
        harness.settle();
        texts = receivingTexts(screen);
        QVERIFY(texts.contains("No incoming transfers"));
        QVERIFY(texts.contains("Stock sent from external businesses will appear here"));
        if (!held)
            saveReceivingPng(harness, "incoming_transfers_empty");
    }

    // "Load more" under the last card appends the next page under the
    // cards shown, which stay as they were.
    void listLoadMore_data()
    {
        QTest::addColumn<bool>("transfers");
        QTest::newRow("stock issues") << false;
        QTest::newRow("incoming transfers") << true;
    }
    void listLoadMore()
    {
        QFETCH(bool, transfers);
        const QString path = transfers ? "/pos/incoming-transfers" : "/pos/stock-issues";
        const QString card = transfers ? "transferCard:%1" : "issueCard:%1";
        // Answers by the page asked for: page 1 gives ids 101 to 103 and page 2 gives 201 to 203,
        // with 2 as the last page. A request without a page would count as page 0 and give ids 1
        // to 3, so finding card 101 also proves that the first load names its page.
        fake->on("GET", path, [transfers](const RecordedRequest& r) {
            const int page = r.query.queryItemValue("page").toInt();
            QJsonArray rows;
            for (int i = 1; i <= 3; ++i)
                rows.append(QJsonObject { { "id", page * 100 + i }, { "status", transfers ? "pending" : "issued" } });
            return FakeResponse::json({ { "success", true }, { "data", QJsonObject { { "data", rows }, { "last_page", 2 } } } });
        });
        QmlScreenHarness harness;
        QQuickItem* screen = harness.load(QUrl("qrc:/Brelvo/Stock/qml/StockIssuesScreen.qml"),
            { { "issueController", QVariant::fromValue(issueController()) },
                { "transferController", QVariant::fromValue(transferController()) } });
        QVERIFY(screen);
        waitForLists();
        if (transfers)
            clickReceivingItem(harness, receivingItem(screen, "transfersTab"));
        harness.settle();
        // Remembers the card items themselves. A QPointer turns null when its item is destroyed,
        // so cards that were rebuilt with the same ids would fail the comparison at the end.
        QList<QPointer<QQuickItem>> shown;
        for (int id : { 101, 102, 103 })
            shown << receivingItem(screen, card.arg(id));
        QVERIFY(!shown.contains(nullptr));
        // Reads the count anew at each call, as QTRY_COMPARE needs while it polls from 3 up to 3 +
        // 3 = 6.
        const auto count = [this, transfers] {
            return transfers ? transferController()->transferCount() : issueController()->issueCount();
        };
        clickReceivingItem(harness, harness.findInWindow(transfers ? "transfersLoadMore" : "issuesLoadMore"));
        QTRY_COMPARE(count(), 6);
        harness.settle();
        // Page 2 is the last page, so the button must be gone once its rows are in.
        QVERIFY(!receivingItem(screen, transfers ? "transfersLoadMore" : "issuesLoadMore"));
        QCOMPARE(fake->requestsTo(path).last().query.queryItemValue("page"), QStringLiteral("2"));
        for (int i = 0; i < shown.size(); ++i)
            QCOMPARE(receivingItem(screen, card.arg(101 + i)), shown.at(i).data());
        QVERIFY(receivingItem(screen, card.arg(203)));
    }
};

// Supplies main() with the application object that the windows and the event loop need. The moc
// include after it is required because the classes with Q_OBJECT are declared in this .cpp and not
// in a header.
QTEST_MAIN(TestStockReceivingScreens)
#include "tst_stock_receiving_screens.moc"
