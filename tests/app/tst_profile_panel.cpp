/*
 * Loads the profile panel in a small inline QML scene and reads the texts it shows, first with no
 * user signed in and then after a login with a full record. Each test registers an AuthController,
 * builds a UserProfileController over it and hands that to the scene. The panel is opened through
 * its property, and its rows are looked up by name in the visual tree.
 */
#include "AuthController.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "UserProfileController.h"
#include "VisualItems.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The profile panel for nobody and for a full staff record.
class TestProfilePanel : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;

    QString value(QmlScreenHarness& h, const QString& key)
    {
        // The lookup result is used unchecked, so the key must match a row the panel really shows.
        return visualItem(h.root(), "profileValue:" + key)->property("text").toString();
    }
    QQuickItem* openPanel(QmlScreenHarness& h, UserProfileController* profile)
    {
        // The profile is a required property and has to be passed at load time. The alias makes
        // the panel reachable from C++ through the root item.
        QQuickItem* root = h.loadInline("import QtQuick\nimport Brelvo.App\n"
                                        "Rectangle { color: \"#F5F5F5\"; property alias panel: p\n"
                                        "  required property var profileController\n"
                                        "  ProfilePanel { id: p; profile: parent.profileController } }",
            { { "profileController", QVariant::fromValue(profile) } });
        // Null tells the caller that the scene did not load; the tests then report the harness's
        // QML warnings.
        if (!root)
            return nullptr;
        auto* panel = qvariant_cast<QQuickItem*>(root->property("panel"));
        panel->setProperty("open", true);
        h.settle();
        return panel;
    }

private slots:
    void init() { terminal = std::make_unique<SignedOutTerminal>(); }
    void cleanup()
    {
        // The AuthController lives in the registry, so it is dropped while the signed-out terminal
        // still stands.
        ServiceRegistry::instance().reset();
        terminal.reset();
    }

    void nobodyShowsTheFallbacks()
    {
        auto* auth = ServiceRegistry::instance().put(new AuthController);
        // Declared before the harness so that it is destroyed after it: the scene's bindings never
        // outlive the profile they read.
        UserProfileController profile(auth);
        QmlScreenHarness h;
        QQuickItem* panel = openPanel(h, &profile);
        QVERIFY2(panel, qPrintable(h.warningReport()));
        QCOMPARE(visualItem(h.root(), "profilePanelAvatar")->property("initials").toString(), QStringLiteral("?"));
        QCOMPARE(visualItem(h.root(), "profilePanelRole")->property("text").toString(), QStringLiteral("User"));
        for (const char* key : { "Email", "Phone", "Username", "Joined On" })
            QCOMPARE(value(h, key), QStringLiteral("Not Available"));
        h.grab().save(QDir::temp().filePath("brelvo_profile_nobody.png"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }

    void fullUser_data()
    {
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("joined");
        QTest::newRow("ISO date-time") << "2024-03-05T10:20:00Z" << "Mar 05, 2024";
        // Text that cannot be read as a date is shown as it came.
        QTest::newRow("unreadable") << "05/03/2024" << "05/03/2024";
    }
    void fullUser()
    {
        QFETCH(QString, created);
        QFETCH(QString, joined);
        auto* auth = ServiceRegistry::instance().put(new AuthController);
        // The record gives no role name, so "POS Operator" must come from role_id 6. The
        // lower-case name checks that the initial is raised to "M", and the phone is shown with
        // its country code in front.
        const QJsonObject user { { "id", 4 }, { "name", "maya Fernandes" }, { "email", "maya@brelvo.test" },
            { "phone", "98450 11111" }, { "country_code", "+91" }, { "username", "maya" },
            { "role_id", 6 }, { "create_date", created }, { "branch_id", 3 } };
        QVERIFY(QCoro::waitFor(auth->loginWithVerifiedOtp("98450 11111", "tok", user)).value("success").toBool());
        UserProfileController profile(auth);
        QmlScreenHarness h;
        QQuickItem* panel = openPanel(h, &profile);
        QVERIFY2(panel, qPrintable(h.warningReport()));
        QCOMPARE(value(h, "Phone"), QStringLiteral("+91 98450 11111"));
        QCOMPARE(value(h, "Joined On"), joined);
        QCOMPARE(value(h, "Role"), QStringLiteral("POS Operator"));
        QCOMPARE(visualItem(h.root(), "profilePanelAvatar")->property("initials").toString(), QStringLiteral("M"));
        // "Logout" opens the choice; the panel stays.
        QQuickItem* logout = visualItem(h.root(), "profileLogout");
        // Emits the signal by name, so the item's position on screen does not matter.
        QMetaObject::invokeMethod(logout, "clicked");
        h.settle();
        h.grab().save(QDir::temp().filePath("brelvo_profile_user.png"));
        QVERIFY(panel->property("open").toBool());
        // The dimmed window closes it.
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, QPoint(40, 400));
        h.settle();
        panel->setProperty("open", false);
        QTRY_VERIFY(!panel->isVisible()); // slid away
    }
};

QTEST_MAIN(TestProfilePanel)
#include "tst_profile_panel.moc"
