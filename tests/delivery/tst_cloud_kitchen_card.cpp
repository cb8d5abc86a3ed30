// The "Cloud Kitchen Orders" settings card over a real relay controller and
// a fake relay: its paired face from the stored pairing, the pairing dialog's
// checks, errors and success, disconnecting behind its question, and the
// card on screen in each state.
#include "AppSnackbar.h"
#include "CloudKitchenCardController.h"
#include "DemoOutletRelay.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "OutletRelayController.h"
#include "OutletRelayStore.h"
#include "QmlScreenHarness.h"
#include "SignedOutTerminal.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {
const QUrl kCloudKitchenScreen(QStringLiteral("qrc:/Brelvo/Delivery/qml/CloudKitchenSettingsScreen.qml"));

// Answers a pairing with two brands. Id 3 is also the branch most cards here are given, so pairing
// with this answer makes the terminal follow its own brand. An empty token leaves the key out,
// while the answer still reports success.
FakeResponse cloudKitchenPairAnswer(const QString& token)
{
    const QJsonArray branches { QJsonObject { { "id", 12 }, { "name", "Wok Co" } },
        QJsonObject { { "id", 3 }, { "name", "Own Grill" } } };
    QJsonObject data { { "device_id", 7 }, { "branches", branches } };
    if (!token.isEmpty())
        data.insert("token", token);
    return FakeResponse::json({ { "status", true }, { "data", data } });
}

QList<PairedOutlet> cloudKitchenOutlets(const QStringList& names)
{
    QList<PairedOutlet> outlets;
    // Ids count up from 11, so the second name gets 12. The pairedFace rows rely on this for
    // "Brand 12" and for the branch that follows itself.
    qint64 id = 11;
    for (const QString& name : names)
        outlets << PairedOutlet { id++, name, {} };
    return outlets;
}

void cloudKitchenClick(QmlScreenHarness& harness, const QString& objectName)
{
    QQuickItem* item = harness.findInWindow(objectName);
    // A failed check returns from this helper only. The failure is recorded, but the calling test
    // runs on to its next line.
    QVERIFY2(item && item->isVisible(), qPrintable(objectName));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

void cloudKitchenType(QmlScreenHarness& harness, const QString& objectName, const QString& text)
{
    QQuickItem* input = harness.findInWindow(objectName);
    QVERIFY2(input, qPrintable(objectName));
    // Sets the text directly and sends no keys, so focus and key handling are not covered by the
    // tests that use this.
    input->setProperty("text", text);
}
}

// Each test starts with a new terminal and a listening relay from init(). The relay controller is
// made only by startRelay(), which leaves a test room to store a pairing or change the server
// address first. Some tests read the card controller directly, and onScreen drives the same
// controller through the real screen.
class TestCloudKitchenCard : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> relay;
    std::unique_ptr<OutletRelayController> relayController;

    // A terminal of branch 3 whose relay controller has read the stored
    // pairing, when there is one.
    void startRelay()
    {
        // Call this after any savePairing(), because a pairing stored later is not seen by this
        // start.
        relayController = std::make_unique<OutletRelayController>();
        QCoro::waitFor(relayController->start());
    }

private slots:
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        relay = std::make_unique<FakeBackOffice>();
        QVERIFY(relay->listen());
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(relay->apiBase()));
        // Gives the controller an empty order list to fetch, so the pairing tests are not
        // disturbed by a failing request.
        relay->on("GET", QStringLiteral("/order-relay/orders"),
            FakeResponse::json({ { "status", true }, { "data", QJsonArray() } }));
        AppSnackbar::instance().reset();
    }

    void cleanup()
    {
        // The controller goes before the relay and the terminal it talks to. The token is then
        // forgotten, or the next test would begin already paired.
        relayController.reset();
        OutletRelayStore::forgetMemoryTokenForTests();
        relay.reset();
        terminal.reset();
        AppSnackbar::instance().reset();
    }

    void pairedFace_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<int>("branchId");
        QTest::addColumn<QString>("following");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<bool>("ownNote");
        QTest::newRow("one brand, no name") << QStringList { "Wok Co" } << QString() << 3
                                            << "Following 1 brand" << QStringList { "Wok Co" } << false;
        // The second brand has no name and gets id 12, so its chip falls back to "Brand 12". The
        // device name is quoted in the sentence, and the row above shows that the "as" part is
        // left out when there is none.
        QTest::newRow("two brands, named") << QStringList { "Wok Co", "" } << "POS 3" << 3
                                           << "Following 2 brands as \"POS 3\""
                                           << QStringList { "Wok Co", "Brand 12" } << false;
        // The branch is 12, the id given to the second brand, so the note about the own brand
        // appears. The rows above use branch 3, which matches neither 11 nor 12.
        QTest::newRow("own brand followed") << QStringList { "Wok Co", "Own Grill" } << "Till" << 12
                                            << "Following 2 brands as \"Till\""
                                            << QStringList { "Wok Co", "Own Grill" } << true;
    }

    void pairedFace()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, deviceName);
        QFETCH(int, branchId);
        // Stored before the controller starts, so the card shows as paired without any pairing
        // request.
        OutletRelayStore::savePairing(7, deviceName, cloudKitchenOutlets(names), QStringLiteral("tok"));
        startRelay();
        CloudKitchenCardController card(relayController.get(), branchId);
        QVERIFY(card.paired());
        QTEST(card.followingText(), "following");
        QTEST(card.brandNames(), "chips");
        QTEST(card.ownBrandFollowed(), "ownNote");
    }

    void pairingDialog_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        // Spaces alone count as empty, and the expected 0 requests show that the check is made
        // before anything is sent.
        QTest::newRow("empty code") << "  " << "POS 3" << "t" << "Enter the pairing code and a name" << 0;
        QTest::newRow("blank name") << "DEMO" << "   " << "t" << "Enter the pairing code and a name" << 0;
        // The server reports success here but gives no token, so one request goes out and the
        // pairing must still be turned down.
        QTest::newRow("no token") << "DEMO" << "POS 3" << ""
                                  << "The server did not return a pairing token" << 1;
        QTest::newRow("paired") << " DEMO-KITCHEN " << " POS 3 " << "t-1" << "" << 1;
    }

    // The dialog stays open with the answer's text, or closes with the
    // snackbar when the pairing succeeded; what is typed is sent trimmed.
    void pairingDialog()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, token);
        QFETCH(QString, error);
        QFETCH(int, requests);
        // The token column is what the server answers with, not something typed. The first two
        // rows never get far enough to use it.
        relay->on("POST", QStringLiteral("/order-relay/pair"), cloudKitchenPairAnswer(token));
        startRelay();
        CloudKitchenCardController card(relayController.get(), 3);
        // The suggested name is built from the branch number handed to the card.
        QCOMPARE(card.defaultName(), QStringLiteral("POS 3"));
        card.openPairing();
        QCoro::waitFor(card.pairNow(code, name));
        QCOMPARE(relay->requestsTo(QStringLiteral("/order-relay/pair")).size(), requests);
        QCOMPARE(card.errorText(), error);
        // One line covers both outcomes: an error text keeps the dialog open, and an empty one
        // means that it has closed.
        QCOMPARE(card.dialogOpen(), !error.isEmpty());
        // The busy state has to end on each path, including the refusals made before a request, or
        // the dialog would stay locked.
        QVERIFY(!card.connecting());
        QCOMPARE(card.paired(), error.isEmpty());
        if (!error.isEmpty()) {
            // A failed pairing leaves no token behind and shows its error in the dialog only, not
            // in a snackbar as well.
            QVERIFY(OutletRelayStore::loadToken().isEmpty());
            QVERIFY(!AppSnackbar::instance().showing());
            return;
        }
        const QJsonObject sent = relay->requestsTo(QStringLiteral("/order-relay/pair")).first().json();
        // The row typed spaces around both values, and the request must carry them without.
        QCOMPARE(sent.value("code").toString(), QStringLiteral("DEMO-KITCHEN"));
        QCOMPARE(sent.value("device_name").toString(), QStringLiteral("POS 3"));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Connected"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Following 2 brand(s) for Cloud Kitchen orders"));
        QVERIFY(!AppSnackbar::instance().atTop());
        QCOMPARE(card.followingText(), QStringLiteral("Following 2 brands as \"POS 3\""));
    }

    void defaultNameWithoutBranch()
    {
        // The card can be made without a relay controller. Branch 0 stands for no branch, so the
        // name has no number after it.
        CloudKitchenCardController card(nullptr, 0);
        QCOMPARE(card.defaultName(), QStringLiteral("POS"));
    }

    // The demo outlet's relay: only its code pairs; its orders only for the
    // paired token; its announced order rings on the other brand's topic.
    void demoOutletRelay()
    {
        FakeBackOffice demo;
        DemoOutletRelay::seed(demo);
        QVERIFY(demo.listen());
        // Points the API settings at the demo server instead of the relay from init(). This has to
        // precede the first request below.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(demo.apiBase()));
        OutletRelayApi stranger;
        stranger.deviceToken = QStringLiteral("guess");
        const auto refused = QCoro::waitFor(stranger.fetchOrders());
        QVERIFY(!refused.success);
        // The request did arrive, so the refusal came from the server's check of the token and not
        // from a check on the terminal.
        QCOMPARE(demo.requestsTo(QStringLiteral("/order-relay/orders")).size(), 1);

        startRelay();
        CloudKitchenCardController card(relayController.get(), 1);
        QCoro::waitFor(card.pairNow(QStringLiteral("DEMO"), QStringLiteral("POS 1")));
        // A refused code does not block the card: the next call pairs with the same card and the
        // right code.
        QCOMPARE(card.errorText(), QStringLiteral("Invalid or expired pairing code"));
        QCoro::waitFor(card.pairNow(QStringLiteral("DEMO-KITCHEN"), QStringLiteral("POS 1")));
        QVERIFY(card.paired());
        QCOMPARE(card.brandNames(), QStringList({ "Brelvo Demo Kitchen", "Tandoor Tales" }));
        QVERIFY(card.ownBrandFollowed());
        // Pairing alone brings in the orders, with no reconcile() from the test. One of the three
        // is pending, yet nothing rings, because orders already waiting at pairing time are not
        // news.
        QCOMPARE(relayController->orders().size(), 3);
        QCOMPARE(relayController->pendingCount(), 1);
        QVERIFY(!relayController->isAlerting());

        const auto [topic, payload] = DemoOutletRelay::announceNewOrder();
        QCOMPARE(topic, QStringLiteral("kavrin/2/orders"));
        // The payload is handed straight to the handler, so the test needs no message broker to
        // deliver it.
        relayController->_handlePayload(DemoOutletRelay::kOtherBrand, QString::fromUtf8(payload));
        QVERIFY(relayController->isAlerting());
        // The one pending order and the announced one make 2, and the new order is put at the top
        // of the list.
        QCOMPARE(relayController->pendingCount(), 2);
        QCOMPARE(relayController->orders().first().branchName, QStringLiteral("Tandoor Tales"));
        QCoro::waitFor(relayController->reconcile());
        // The three first orders and the announced one make 4. A fifth would mean that the
        // server's copy was added beside the announced one instead of being matched to it.
        QCOMPARE(relayController->orders().size(), 4);
        const auto accepted = QCoro::waitFor(relayController->acceptOrder(904));
        // An empty result means that the order was accepted, as the pending count falling from 2
        // to 1 confirms.
        QVERIFY(!accepted);
        QCOMPARE(relayController->pendingCount(), 1);
    }

    // On screen: the four faces grabbed; the ring switch stores its setting,
    // "Keep" leaves the pairing, "Disconnect" ends it and the ring setting
    // survives.
    void onScreen()
    {
        // The typed code chooses the answer: WRONG is refused with a 404, SLOW succeeds but is
        // held back, and another code would pair at once.
        relay->on("POST", QStringLiteral("/order-relay/pair"), [](const RecordedRequest& r) {
            FakeResponse answer = r.json().value("code").toString() == QLatin1String("WRONG")
                ? FakeResponse::json({ { "status", false }, { "message", "Invalid or expired pairing code" } }, 404)
                : cloudKitchenPairAnswer(QStringLiteral("t-1"));
            answer.held = r.json().value("code").toString() == QLatin1String("SLOW");
            return answer;
        });
        startRelay();
        CloudKitchenCardController card(relayController.get(), 3);
        QmlScreenHarness harness;
        QVERIFY(harness.load(kCloudKitchenScreen, { { "controller", QVariant::fromValue(&card) } }, QSize(760, 620)));
        harness.settle();
        QCOMPARE(harness.findInWindow("cloudKitchenStatus")->property("text").toString(), QStringLiteral("OFF"));
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-unpaired"));

        QQuickItem* pairDialog = harness.findInWindow("cloudKitchenPairDialog");
        // The dialog item exists before it is opened, so the test keeps one pointer to it and
        // watches its visibility.
        QVERIFY(pairDialog && !pairDialog->isVisible());
        cloudKitchenClick(harness, "cloudKitchenConnect");
        QTRY_VERIFY(pairDialog->isVisible());
        QCOMPARE(harness.findInWindow("cloudKitchenName")->property("text").toString(), QStringLiteral("POS 3"));
        cloudKitchenType(harness, "cloudKitchenCode", QStringLiteral("WRONG"));
        cloudKitchenClick(harness, "cloudKitchenPair");
        QTRY_COMPARE(card.errorText(), QStringLiteral("Invalid or expired pairing code"));
        harness.settle();
        QVERIFY(harness.findInWindow("cloudKitchenPairError")->isVisible());
        // The refused code stays in the field, so the user can correct it instead of typing it
        // again.
        QCOMPARE(harness.findInWindow("cloudKitchenCode")->property("text").toString(), QStringLiteral("WRONG"));
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-pair-error"));

        cloudKitchenType(harness, "cloudKitchenCode", QStringLiteral("SLOW"));
        cloudKitchenClick(harness, "cloudKitchenPair");
        // The held answer keeps this state in place long enough to check it and grab it; a direct
        // answer could end it first.
        QTRY_VERIFY(card.connecting());
        harness.settle();
        QCOMPARE(harness.findInWindow("cloudKitchenPair")->property("text").toString(), QStringLiteral("Connecting…"));
        // Cancel is disabled while a request is under way, so the dialog cannot be dismissed
        // before the answer is known.
        QVERIFY(!harness.findInWindow("cloudKitchenCancel")->isEnabled());
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-connecting"));
        // Waits until the SLOW request, the second after WRONG, has reached the server. Releasing
        // earlier would find nothing held, and the answer could then be held for good.
        QTRY_COMPARE(relay->requestsTo(QStringLiteral("/order-relay/pair")).size(), 2);
        relay->releaseHeld();
        QTRY_VERIFY(card.paired());
        QTRY_VERIFY(!pairDialog->isVisible());
        harness.settle();
        QCOMPARE(harness.findInWindow("cloudKitchenStatus")->property("text").toString(), QStringLiteral("ON"));
        QCOMPARE(harness.findInWindow("cloudKitchenFollowing")->property("text").toString(),
            QStringLiteral("Following 2 brands as \"POS 3\""));
        // The number is the position counted from 0, not the brand's id: this is the second brand,
        // whose id 3 equals the card's branch and so brings up the note checked next.
        QCOMPARE(harness.findInWindow("cloudKitchenBrand:1")->property("text").toString(), QStringLiteral("Own Grill"));
        QVERIFY(harness.findInWindow("cloudKitchenOwnBrand")->isVisible());
        harness.grabAndKeep(QStringLiteral("cloud-kitchen-paired"));

        cloudKitchenClick(harness, "cloudKitchenRing");
        QTRY_VERIFY(!relayController->soundEnabled());
        // Read back from the store, since a switch that changed only the running controller would
        // be lost at the next start.
        QVERIFY(!OutletRelayStore::loadSoundEnabled());

        cloudKitchenClick(harness, "cloudKitchenDisconnect");
        harness.settle();
        // Answering no comes first, while there is still a pairing to lose. The same question is
        // then opened again and answered yes.
        cloudKitchenClick(harness, "questionNo");
        harness.settle();
        QVERIFY(card.paired());
        cloudKitchenClick(harness, "cloudKitchenDisconnect");
        harness.settle();
        cloudKitchenClick(harness, "questionYes");
        QTRY_VERIFY(!card.paired());
        QVERIFY(OutletRelayStore::loadToken().isEmpty());
        // Still off after disconnecting: the ring setting belongs to the terminal and not to the
        // pairing, so it must not be cleared along with the token.
        QVERIFY(!OutletRelayStore::loadSoundEnabled());
        harness.settle();
        QVERIFY(harness.findInWindow("cloudKitchenConnect")->isVisible());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output is included below,
// where the class is already known.
QTEST_MAIN(TestCloudKitchenCard)
#include "tst_cloud_kitchen_card.moc"
