#include "ApiHttpOverrides.h"
#include "DeviceController.h"
#include "LoginFixture.h"
#include "LoginScreenState.h"
#include "MqttBroker.h"
#include "MqttService.h"
#include "PinEntryController.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "UserProfileController.h"

#include <QFont>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <ctime>

namespace {
const QUrl kLoginScreen(QStringLiteral("qrc:/Brelvo/Auth/qml/LoginScreen.qml"));
const QUrl kProfileScreen(QStringLiteral("qrc:/Brelvo/Auth/qml/UserProfileScreen.qml"));

// Screenshots for a person to look at, beside the test binary.
void savePng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("auth"), name));
}

// Walks the visual item tree: delegates of repeaters and popups are not
// QObject children of the screen.
QQuickItem* findItem(QQuickItem* item, const QString& objectName)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    return nullptr;
}

QQuickItem* inWindow(QmlScreenHarness& harness, const QString& objectName)
{
    return findItem(harness.window()->contentItem(), objectName);
}

void click(QmlScreenHarness& harness, QQuickItem* item)
{
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

void key(QmlScreenHarness& harness, Qt::Key k, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(harness.window(), k, modifiers);
}

void typeText(QmlScreenHarness& harness, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(harness.window(), c.toLatin1());
}

QJsonArray roster()
{
    return { LoginFixture::employee(41, "Asha Rao"), LoginFixture::employee(42, "Ben Ode"),
        LoginFixture::employee(43, "Cleo Dunn") };
}
}

// The login page, the profile page, the logout sheet and the Settings PIN
// dialog, loaded offscreen and driven by keys and clicks.
class TestLoginScreens : public QObject {
    Q_OBJECT

    LoginScreenState* stateOf(QmlScreenHarness& harness)
    {
        return harness.root()->findChild<LoginScreenState*>();
    }

    QQuickItem* openLogin(QmlScreenHarness& harness, LoginFixture& f, QSize size = { 1280, 800 })
    {
        return harness.load(kLoginScreen,
            { { "controller", QVariant::fromValue(f.login) }, { "fadeDuration", 0 } }, size);
    }

private slots:
    void metrics_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("keySize");
        QTest::addColumn<qreal>("dotSize");
        QTest::addColumn<int>("welcomeFont");
        QTest::addColumn<bool>("compact");
        QTest::newRow("900 x 600") << QSize(900, 600) << 52.0 << 15.0 << 26 << false;
        QTest::newRow("899 x 768") << QSize(899, 768) << 65.28 << 19.2 << 26 << true;
        QTest::newRow("1280 x 880") << QSize(1280, 880) << 72.0 << 22.0 << 26 << false;
        QTest::newRow("1280 x 400") << QSize(1280, 400) << 52.0 << 14.0 << 19 << false;
    }
    void metrics()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, keySize);
        QFETCH(qreal, dotSize);
        QFETCH(int, welcomeFont);
        QFETCH(bool, compact);
        LoginFixture f;
        f.serveRoster(roster());
        QmlScreenHarness harness;
        QVERIFY2(openLogin(harness, f, size), qPrintable(harness.warningReport()));
        QVERIFY(qFuzzyCompare(inWindow(harness, "keypadKey1")->width(), keySize));
        QVERIFY(qFuzzyCompare(inWindow(harness, "pinDot0")->width(), dotSize));
        QCOMPARE(
            inWindow(harness, "welcomeTitle")->property("font").value<QFont>().pixelSize(), welcomeFont);
        QCOMPARE(stateOf(harness)->compact(), compact);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The page goes, and its controller with it, while "Fetching users..."
    // waits on the back office: the answer that comes afterwards finds no
    // one to fill and caches nothing.
    void leftWhileFetchingUsers()
    {
        bool answered = false;
        LoginFixture f;
        f.serveRoster(roster());
        auto harness = std::make_unique<QmlScreenHarness>();
        QVERIFY2(openLogin(*harness, f), qPrintable(harness->warningReport()));
        QTRY_VERIFY(!f.login->isLoading());
        QCOMPARE(f.login->allUsers().size(), 3);

        f.fake->on("GET", "/pos/users", [&](const RecordedRequest&) {
            harness.reset();
            delete f.login;
            f.login = nullptr;
            return FakeResponse::envelope(QJsonArray { LoginFixture::employee(44, "Dev Patel") });
        });
        QObject::connect(ApiHttpOverrides::client(), &QNetworkAccessManager::finished,
            f.fake.get(), [&answered](QNetworkReply* reply) {
                if (reply->url().path().endsWith(QLatin1String("/pos/users")))
                    answered = true;
            });
        f.login->reloadUsers();
        QTRY_VERIFY(answered);
        QVERIFY(!harness);

        QStringList cached;
        for (const QVariant& e : f.db->getCachedEmployees().value)
            cached << e.toMap().value("name").toString();
        QCOMPARE(cached, (QStringList { "Asha Rao", "Ben Ode", "Cleo Dunn" }));
    }

    void logo_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<QString>("logo");
        QTest::newRow("grocery") << "grocery_store"
                                 << "assets/images/kavrin/retail/logo.png";
        QTest::newRow("restaurant") << "restaurant"
                                    << "assets/images/kavrin/fnb/logo.png";
        QTest::newRow("unset") << ""
                               << "assets/images/kavrin/fnb/logo.png";
    }
    void logo()
    {
        QFETCH(QString, outlet);
        QFETCH(QString, logo);
        LoginFixture f(true, { { "outletType", outlet } });
        f.serveRoster(roster());
        QmlScreenHarness harness;
        QVERIFY2(openLogin(harness, f), qPrintable(harness.warningReport()));
        QQuickItem* image = inWindow(harness, "productLogo");
        QCOMPARE(image->property("source").toUrl().toString(), "qrc:/" + logo);
        QCOMPARE(image->property("status").toInt(), 1); // Image.Ready: the asset is packaged
    }

    // Picking an employee and typing a PIN with the keyboard alone.
    void keyboardLogin()
    {
        LoginFixture f;
        f.serveRoster(roster());
        FakeResponse silent;
        silent.neverAnswer = true;
        f.fake->on("POST", "/auth/pin-login", silent);
        QmlScreenHarness harness;
        QVERIFY2(openLogin(harness, f), qPrintable(harness.warningReport()));
        LoginScreenState* state = stateOf(harness);
        QTRY_COMPARE(f.login->allUsers().size(), 3);

        typeText(harness, "o");
        QVERIFY(state->listOpen());
        QCOMPARE(f.login->filteredCount(), 3); // every role is "POS Operator"
        key(harness, Qt::Key_Return); // no highlight: consumed, nothing selected
        QVERIFY(state->listOpen());
        QVERIFY(!f.login->hasSelectedUser());
        QCOMPARE(f.login->searchText(), QStringLiteral("o"));
        key(harness, Qt::Key_Down);
        QCOMPARE(state->highlightIndex(), 0);
        key(harness, Qt::Key_Down);
        key(harness, Qt::Key_Up);
        key(harness, Qt::Key_Up);
        QCOMPARE(state->highlightIndex(), 0);
        key(harness, Qt::Key_Down);
        harness.settle();
        savePng(harness, "login-list-open");
        key(harness, Qt::Key_Return);
        QVERIFY(!state->listOpen());
        QCOMPARE(f.login->selectedUser()->id, 42);
        QCOMPARE(state->email(), QStringLiteral("ben.ode@outlet.test"));
        QCOMPARE(f.login->searchText(), QStringLiteral("Ben Ode (POS Operator)"));

        // digits go to the PIN wherever the focus is; Escape empties it
        typeText(harness, "123");
        key(harness, Qt::Key_7, Qt::KeypadModifier);
        QCOMPARE(state->pin(), QStringLiteral("1237"));
        key(harness, Qt::Key_Backspace);
        QCOMPARE(state->pin(), QStringLiteral("123"));
        key(harness, Qt::Key_Return);
        QCOMPARE(state->pin(), QStringLiteral("123"));
        key(harness, Qt::Key_Escape);
        QCOMPARE(state->pin(), QString());

        // the sixth digit logs in; a seventh is ignored while it runs
        typeText(harness, "482915");
        QTRY_COMPARE(f.fake->requestsTo("/auth/pin-login").size(), 1);
        QVERIFY(f.login->isLoading());
        QVERIFY(!state->canSignIn());
        key(harness, Qt::Key_9);
        QCOMPARE(state->pin(), QStringLiteral("482915"));
        QVERIFY(inWindow(harness, "signInSpinner")->isVisible());
        harness.settle();
        savePng(harness, "login-running");

        // unreachable after 8 s, no credential: the error line, PIN emptied
        f.clock->advance(8000);
        QTRY_VERIFY(!f.login->isLoading());
        QCOMPARE(state->pin(), QString());
        QQuickItem* error = inWindow(harness, "errorLine");
        QVERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(),
            QStringLiteral("No internet connection, and this PIN could not be verified offline."));
        QCOMPARE(f.login->selectedUser()->id, 42);
        harness.settle();
        savePng(harness, "login-error");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The list is kept by employee: a letter typed keeps the row of an
    // employee who still matches, and drops the others.
    void typingKeepsMatchingRows()
    {
        LoginFixture f;
        f.serveRoster(roster());
        QmlScreenHarness harness;
        QVERIFY2(openLogin(harness, f), qPrintable(harness.warningReport()));
        QTRY_COMPARE(f.login->allUsers().size(), 3);
        typeText(harness, "o");
        QCOMPARE(f.login->filteredCount(), 3);
        harness.settle();
        const QPointer<QQuickItem> asha = inWindow(harness, "employeeRow0");
        const QPointer<QQuickItem> ben = inWindow(harness, "employeeRow1");
        QVERIFY(asha && ben);
        QCOMPARE(ben->property("row").toMap().value("id").toLongLong(), 42);
        typeText(harness, "d"); // "od": only Ben Ode
        QCOMPARE(f.login->filteredCount(), 1);
        harness.settle();
        QVERIFY(ben);
        QCOMPARE(inWindow(harness, "employeeRow0"), ben.data());
        QCOMPARE(ben->property("index").toInt(), 0);
        QTRY_VERIFY(!asha);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The keypad fills the PIN without an employee; keyboard digits do not.
    void keypadWithoutEmployee()
    {
        LoginFixture f;
        f.serveRoster(roster());
        QmlScreenHarness harness;
        QVERIFY2(openLogin(harness, f), qPrintable(harness.warningReport()));
        LoginScreenState* state = stateOf(harness);
        click(harness, inWindow(harness, "keypadKey5"));
        click(harness, inWindow(harness, "keypadKey0"));
        QCOMPARE(state->pin(), QStringLiteral("50"));
        click(harness, inWindow(harness, "keypadKeyback"));
        QCOMPARE(state->pin(), QStringLiteral("5"));
        click(harness, inWindow(harness, "keypadKeyclear"));
        QCOMPARE(state->pin(), QString());
        QVERIFY(!inWindow(harness, "signInButton")->isEnabled());
    }

    // Every opening starts the MQTT connection; only the first registers one.
    // The service is registered once its connect routine has ended, so the
    // terminal talks to a real broker on loopback.
    void secondOpeningRegistersNoSecondMqtt()
    {
        LoginFixture f;
        MqttBroker broker;
        if (!broker.start())
            QSKIP(qPrintable(QStringLiteral("no MQTT broker: ") + broker.error()));
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n"
                                            "MQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=%2\n")
                                 .arg(f.fake->apiBase())
                                 .arg(broker.port()));
        f.serveRoster(roster());
        ServiceRegistry::instance().put(new DeviceController(Preferences::instance()));
        LoginServices services;
        services.startOrderMqtt
            = [] { return MqttService::ensureShared(QStringLiteral("[LOGIN]")); };
        f.login->setServices(services);
        MqttService* first = nullptr;
        for (int opening = 0; opening < 2; ++opening) {
            QmlScreenHarness harness;
            QVERIFY2(openLogin(harness, f), qPrintable(harness.warningReport()));
            QTRY_VERIFY(ServiceRegistry::instance().find<MqttService>("orderMqtt"));
            MqttService* now = ServiceRegistry::instance().find<MqttService>("orderMqtt");
            if (!first)
                first = now;
            QCOMPARE(now, first);
        }
        QCOMPARE(first->connectAttempts(), 1);
        // permanent: it outlives an ordinary removal
        QVERIFY(!ServiceRegistry::instance().remove<MqttService>("orderMqtt"));
    }

    // ---------------------------------------------------------- profile

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("three words") << "Anna Maria Lopez"
                                     << "AM";
        QTest::newRow("one word") << "cher"
                                  << "C";
        QTest::newRow("leading blank") << " lead singer"
                                       << "L";
        QTest::newRow("empty") << ""
                               << "U";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(UserProfileController::initialsOf(name), initials);
    }

    void joinedOn_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("shown");
        for (const char* zone :
            { "UTC", "Asia/Kolkata", "America/Los_Angeles", "Pacific/Kiritimati" })
            QTest::addRow("UTC instant, %s", zone) << QByteArray(zone) << "2024-03-07T18:30:00Z"
                                                   << "Mar 07, 2024";
        QTest::newRow("date") << QByteArray("UTC") << "2023-11-02"
                              << "Nov 02, 2023";
        QTest::newRow("not a date") << QByteArray("UTC") << "last spring"
                                    << "last spring";
    }
    void joinedOn()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, created);
        QFETCH(QString, shown);
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        const QString text = UserProfileController::joinedOn(created);
        qputenv("TZ", previous);
        tzset();
        QCOMPARE(text, shown);
    }

    void profileEmptyAndFull()
    {
        LoginFixture f;
        UserProfileController profile(f.auth);
        QmlScreenHarness harness;
        QVERIFY2(harness.load(kProfileScreen, { { "profile", QVariant::fromValue(&profile) } }),
            qPrintable(harness.warningReport()));
        QVERIFY(inWindow(harness, "emptyState")->isVisible());
        QVERIFY(!inWindow(harness, "profileBody")->isVisible());
        savePng(harness, "profile-empty");
        click(harness, inWindow(harness, "goToLoginButton"));
        QCOMPARE(f.navigations, QStringList { "/login" });

        QCoro::waitFor(f.auth->loginWithVerifiedOtp(QStringLiteral("7700"), QStringLiteral("t"),
            QJsonObject { { "id", 41 }, { "name", "Anna Maria Lopez" }, { "phone", "7700 900123" },
                { "country_code", "+44" }, { "email", "anna@outlet.test" }, { "role_id", 5 },
                { "branch_id", 3 }, { "create_date", "2024-03-07T18:30:00Z" } }));
        harness.settle();
        QVERIFY(!inWindow(harness, "emptyState")->isVisible());
        QVERIFY(inWindow(harness, "profileBody")->isVisible());
        const QStringList expected { "Anna Maria Lopez", "+44 7700 900123", "anna@outlet.test",
            "anna", "Branch Manager", "Mar 07, 2024" };
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(inWindow(harness, "profileValue" + QString::number(i))->property("text").toString(),
                expected.at(i));
        QCOMPARE(
            inWindow(harness, "profileAvatar")->property("initials").toString(), QStringLiteral("AM"));
        savePng(harness, "profile-full");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // A choice closes the sheet; its action runs 150 ms later.
    void logoutSheet()
    {
        LoginFixture f;
        UserProfileController profile(f.auth);
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Auth
            Item {
                id: root
                required property UserProfileController profile
                property int logouts: 0
                property int clockOuts: 0
                LogoutBottomSheet {
                    objectName: "sheet"
                    profile: root.profile
                    logoutAction: function () { root.logouts++ }
                    clockOutAction: function () { root.clockOuts++ }
                }
            })",
            { { "profile", QVariant::fromValue(&profile) } });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        QObject* sheet = root->findChild<QObject*>("sheet");
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        harness.settle();
        savePng(harness, "logout-sheet");

        click(harness, inWindow(harness, "logoutCardButton"));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(root->property("logouts").toInt(), 0);
        f.clock->advance(149);
        QCOMPARE(root->property("logouts").toInt(), 0);
        f.clock->advance(1);
        QCOMPARE(root->property("logouts").toInt(), 1);
        QCOMPARE(root->property("clockOuts").toInt(), 0);

        // Cancel runs nothing
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        click(harness, inWindow(harness, "cancelButton"));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        f.clock->advance(1000);
        QCOMPARE(root->property("logouts").toInt(), 1);
        QCOMPARE(root->property("clockOuts").toInt(), 0);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // ---------------------------------------------------------- Settings PIN

    void settingsPin_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right") << "4821"
                               << "4821" << true;
        QTest::newRow("wrong") << "4821"
                               << "1234" << false;
        QTest::newRow("three digits") << "4821"
                                      << "482" << false;
        QTest::newRow("five-digit setting, empty boxes") << "48210"
                                                         << "" << false;
        QTest::newRow("no setting, empty boxes") << ""
                                                 << "" << false;
        QTest::newRow("letters ignored") << "4821"
                                         << "48a21" << true;
    }
    void settingsPin()
    {
        QFETCH(QString, configured);
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        LoginFixture f;
        PinEntryController controller(configured);
        QSignalSpy routes(&controller, &PinEntryController::navigationRequested);
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Auth
            Item {
                id: root
                required property PinEntryController controller
                PinEntryDialog { objectName: "dialog"; controller: root.controller }
            })",
            { { "controller", QVariant::fromValue(&controller) } });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        QObject* dialog = root->findChild<QObject*>("dialog");
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        click(harness, inWindow(harness, "pinBox0"));
        typeText(harness, typed);
        QCOMPARE(controller.digits().join(QString()), QString(typed).remove('a'));
        if (typed.size() >= 4)
            QVERIFY(inWindow(harness, "pinBox3")->hasActiveFocus());
        QVERIFY(routes.isEmpty()); // only Confirm submits
        click(harness, inWindow(harness, "pinConfirm"));
        QCOMPARE(controller.digits(), QStringList(4));
        if (opens) {
            QCOMPARE(routes.size(), 1);
            QCOMPARE(routes.first().first().toString(), QStringLiteral("/settings"));
            QTRY_VERIFY(!dialog->property("visible").toBool());
            return;
        }
        QVERIFY(routes.isEmpty());
        QCOMPARE(controller.errorText(), QStringLiteral("Incorrect PIN. Please try again."));
        QVERIFY(inWindow(harness, "pinError")->isVisible());
        QTRY_VERIFY(inWindow(harness, "pinBox0")->hasActiveFocus());
        QCOMPARE(inWindow(harness, "pinBox1")->property("text").toString(), QString());
        if (QTest::currentDataTag() == QByteArray("wrong")) {
            harness.settle();
            savePng(harness, "settings-pin-wrong");
        }
        // the next digit removes the message
        QTest::keyClick(harness.window(), Qt::Key_4);
        QCOMPARE(controller.errorText(), QString());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

QTEST_MAIN(TestLoginScreens)
#include "tst_login_screens.moc"
