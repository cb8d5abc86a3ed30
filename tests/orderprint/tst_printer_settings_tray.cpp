/*
 * Checks how the settings controller drives a system tray: opening sets the icon, then the
 * tooltip, and left presses show the window until the controller is closed or destroyed. Most
 * tests use a fake tray that records its calls and can fail a step, and a callback that counts how
 * often the window was shown. The last two leave the fake aside and check the icon resource and
 * the desktop's own tray.
 */
#include "PrinterSettingsController.h"
#include "SystemTray.h"

#include <QIcon>
#include <QSystemTrayIcon>
#include <QtTest>

namespace {

// Kept without a resource prefix, as the tray calls take it; the asset test adds ":/" itself.
const QString kIcon = QStringLiteral("assets/images/icons/app_icon.ico");

// A tray that records its calls and fails the steps it is told to.
class FakeSystemTray : public SystemTray {
public:
    // A call is recorded before its result is returned, so a step that fails is in the list too.
    QStringList calls;
    // An empty string means the step succeeded; other text is the error that the controller logs.
    QString iconError;
    QString toolTipError;

    QString setIcon(const QString& assetPath) override
    {
        calls << QStringLiteral("icon ") + assetPath;
        return iconError;
    }
    QString setToolTip(const QString& text) override
    {
        calls << QStringLiteral("tooltip ") + text;
        return toolTipError;
    }
};

// A screen controller without provider or kitchens, over a fake tray and a
// window that counts how often it was shown.
struct TrayRig {
    // Declared before the controller, so the tray is still alive while the controller is
    // destroyed.
    FakeSystemTray tray;
    int shown = 0;
    QString showError;
    PrinterSettingsController controller { nullptr, false,
        []() -> QCoro::Task<ApiResponse> { co_return ApiResponse { false, QStringLiteral("none") }; } };

    TrayRig()
    {
        // The callback holds this rig's address, so a rig must not be copied or moved. It reads
        // showError at each press, which lets a test set the error after construction.
        controller.setTray(&tray, [this] {
            ++shown;
            return showError;
        });
    }
};

}

class TestPrinterSettingsTray : public QObject {
    Q_OBJECT
private slots:
    void openingSetsTheIconThenTheTooltip()
    {
        TrayRig rig;
        QVERIFY(rig.tray.calls.isEmpty());
        rig.controller.openTray();
        QCOMPARE(rig.tray.calls, QStringList({ "icon " + kIcon, "tooltip POS Agent" }));
        QVERIFY(rig.controller.trayOpen());
    }

    // An icon failure stops before the tooltip, leaving one recorded call; a tooltip failure
    // leaves two.
    void aFailedStepEndsTheSetUp_data()
    {
        QTest::addColumn<bool>("iconFails");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("logged");
        QTest::newRow("icon") << true << QStringList({ "icon " + kIcon })
                              << "[PrinterSettings] Tray: broken";
        QTest::newRow("tooltip") << false << QStringList({ "icon " + kIcon, "tooltip POS Agent" })
                                 << "[PrinterSettings] Tray: broken";
    }
    void aFailedStepEndsTheSetUp()
    {
        QFETCH(bool, iconFails);
        QFETCH(QStringList, calls);
        QFETCH(QString, logged);
        TrayRig rig;
        (iconFails ? rig.tray.iconError : rig.tray.toolTipError) = QStringLiteral("broken");
        // Has to be announced before the message is logged. QtTest also fails the test if the
        // message never comes.
        QTest::ignoreMessage(QtInfoMsg, logged.toUtf8());
        rig.controller.openTray();
        QCOMPARE(rig.tray.calls, calls);
        // The subscription came first and stands.
        emit rig.tray.leftPressed();
        QCOMPARE(rig.shown, 1);
    }

    void pressesShowTheWindowOnlyWhileOpen()
    {
        TrayRig rig;
        emit rig.tray.leftPressed();
        QCOMPARE(rig.shown, 0);

        rig.controller.openTray();
        emit rig.tray.leftPressed();
        QCOMPARE(rig.shown, 1);

        // close() ends the subscription, so the next press leaves the count at 1. Opening again
        // sets icon and tooltip anew, taking the recorded calls from 2 to 4.
        rig.controller.close();
        QVERIFY(!rig.controller.trayOpen());
        emit rig.tray.leftPressed();
        QCOMPARE(rig.shown, 1);
        // Closing leaves the icon alone.
        QCOMPARE(rig.tray.calls.size(), 2);

        rig.controller.openTray();
        emit rig.tray.leftPressed();
        QCOMPARE(rig.shown, 2);
        QCOMPARE(rig.tray.calls.size(), 4);
    }

    void openingTwiceSubscribesOnce()
    {
        TrayRig rig;
        rig.controller.openTray();
        rig.controller.openTray();
        // With two subscriptions this one press would count 2.
        emit rig.tray.leftPressed();
        QCOMPARE(rig.shown, 1);
    }

    void aWindowErrorIsLogged()
    {
        TrayRig rig;
        rig.showError = QStringLiteral("no application window");
        rig.controller.openTray();
        QTest::ignoreMessage(QtInfoMsg, "[PrinterSettings] Tray: could not show the window: no application window");
        emit rig.tray.leftPressed();
        // The callback did run and was counted; its returned text is what makes the controller
        // log.
        QCOMPARE(rig.shown, 1);
    }

    void aDeletedControllerIsUnsubscribed()
    {
        FakeSystemTray tray;
        int shown = 0;
        {
            // The inner block destroys the controller without close() while the tray lives on, so
            // its destruction alone must end the subscription.
            PrinterSettingsController controller(nullptr, false, {});
            controller.setTray(&tray, [&shown] {
                ++shown;
                return QString();
            });
            controller.openTray();
        }
        emit tray.leftPressed();
        QCOMPARE(shown, 0);
    }

    void theIconAssetIsCompiledIn()
    {
        const QIcon icon(QStringLiteral(":/") + kIcon);
        QVERIFY(!icon.isNull());
        // QIcon loads files lazily and may not be null even for a missing one, so sizes and a real
        // pixmap are asked for as well.
        QVERIFY(!icon.availableSizes().isEmpty());
        QVERIFY(!icon.pixmap(32, 32).isNull());
    }

    void theDesktopTrayTakesIconAndTooltip()
    {
        SystemTray* tray = SystemTray::forApplication();
        QVERIFY(tray);
        // Without a desktop tray the error text is still checked before the rest is skipped.
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            QCOMPARE(tray->setIcon(kIcon), QStringLiteral("no system tray available"));
            QSKIP("no system tray available");
        }
        QCOMPARE(tray->setIcon(kIcon), QString());
        QCOMPARE(tray->setToolTip(QStringLiteral("POS Agent")), QString());
        // Repeated calls must give the same tray object.
        QCOMPARE(tray, SystemTray::forApplication());
    }
};

// QSystemTrayIcon needs a QApplication, which QTEST_MAIN creates when the program is built with Qt
// Widgets.
QTEST_MAIN(TestPrinterSettingsTray)
#include "tst_printer_settings_tray.moc"
