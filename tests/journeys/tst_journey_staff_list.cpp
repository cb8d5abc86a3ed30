#include "TerminalHarness.h"

#include <QQuickItem>
#include <QtTest>

// The login screen's staff list, which opens over the PIN keypad.
class TestJourneyStaffList : public QObject {
    Q_OBJECT
private slots:
    // Ravi Menon's row lies over the keypad's "2": choosing him keys no
    // digit, and his own PIN signs him in.
    void choosingStaffKeysNoDigit()
    {
        TerminalHarness t;
        JOURNEY(t, t.start());
        JOURNEY(t, t.pickOutlet());
        // "M" matches both: Maya Fernandes, then Ravi Menon.
        JOURNEY(t, t.typeInto(QStringLiteral("employeeField"), QStringLiteral("M")));
        JOURNEY(t, t.waitForItem(QStringLiteral("employeeRow1")));
        JOURNEY(t, t.click(QStringLiteral("employeeRow1")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("employeeList")); }, QStringLiteral("the list to close")));
        QVERIFY(t.showsText(QStringLiteral("Ravi Menon (Cashier)")));
        // The PIN's first dot stands in its cell, which says whether it is filled.
        QVERIFY2(!t.find(QStringLiteral("pinDot0"))->parentItem()->property("filled").toBool(),
            "the tap on the list keyed a PIN digit");
        for (const QChar digit : QStringLiteral("135790"))
            JOURNEY(t, t.click(QStringLiteral("keypadKey") + digit));
        const auto signedIn = [&] { return !t.route().isEmpty() && t.route() != QLatin1String("/login"); };
        if (!signedIn() && t.find(QStringLiteral("signInButton"))->isEnabled())
            JOURNEY(t, t.click(QStringLiteral("signInButton")));
        JOURNEY(t, t.waitFor(signedIn, QStringLiteral("Ravi Menon to be signed in")));
    }
};

QTEST_MAIN(TestJourneyStaffList)
#include "tst_journey_staff_list.moc"
