#include "TerminalHarness.h"

#include "ServiceRegistry.h"
#include "ThemeController.h"

#include <QColor>
#include <QQuickItem>
#include <QtTest>

namespace {
// How far apart two colours are in lightness, 0 to 1.
double lightnessGap(const QColor& a, const QColor& b)
{
    return std::abs(a.lightnessF() - b.lightnessF());
}
}

// The new customer's form, opened from "Customers" in the dark theme.
class TestJourneyDarkCustomerForm : public QObject {
    Q_OBJECT
private slots:
    // In the dark theme the new customer's form stays readable: what is
    // typed stands out from the form.
    void newCustomerFormReadsInDark()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        QVERIFY(ServiceRegistry::instance().find<ThemeController>()->setThemeMode(ThemeController::Dark));
        JOURNEY(t, t.click(QStringLiteral("appBarItem:Customers")));
        JOURNEY(t, t.click(QStringLiteral("customersAdd")));
        JOURNEY(t, t.waitForText(QStringLiteral("Create New Customer")));
        JOURNEY(t, t.typeInto(QStringLiteral("nameField"), QStringLiteral("Ada Lovelace")));
        QQuickItem* field = t.find(QStringLiteral("nameField"));
        const QColor typed = field->property("color").value<QColor>();
        const QColor form = t.find(QStringLiteral("addCustomerBackground"))->property("color").value<QColor>();
        QVERIFY2(lightnessGap(typed, form) > 0.4,
            qPrintable(QStringLiteral("%1 typed on %2").arg(typed.name(), form.name())));
    }
};

QTEST_MAIN(TestJourneyDarkCustomerForm)
#include "tst_journey_dark_customer_form.moc"
