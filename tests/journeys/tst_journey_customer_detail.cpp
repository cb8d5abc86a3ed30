/*
 * Opens the first listed customer's page and checks both that the back office was asked for that
 * very customer and that a name came to show.
 */
#include "TerminalHarness.h"

#include <QtTest>

// A customer of the demo outlet, from the app bar's "Customers".
class TestJourneyCustomerDetail : public QObject {
    Q_OBJECT
private slots:
    // A row's view opens that customer's page, read from the back office.
    void viewOpensTheCustomer()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.click(QStringLiteral("appBarItem:Customers")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/people-screen")));
        JOURNEY(t, t.waitFor([&] { return !t.objectNames(QStringLiteral("customerRow:")).isEmpty(); },
                       QStringLiteral("the customers' rows")));
        const QString row = t.objectNames(QStringLiteral("customerRow:")).first();
        // The row's name carries the id after its colon: "customerRow:7" gives "7", which ends the
        // path expected below.
        const QString id = row.section(QLatin1Char(':'), 1);
        JOURNEY(t, t.click(QStringLiteral("rowView"), row));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/customer-detail")));
        const QString show = QStringLiteral("/admin/customer/show/") + id;
        JOURNEY(t, t.waitFor([&] { return !t.backOffice().requestsTo(show).isEmpty(); },
                       QStringLiteral("the customer to be asked for")));
        // The name may be missing or still a dash while the answer is on its way, so both count as
        // not yet. The empty check comes first because first() must not be called on an empty
        // list.
        JOURNEY(t, t.waitFor([&] {
            const QStringList name = t.textsIn(QStringLiteral("profileName"));
            return !name.isEmpty() && name.first() != QStringLiteral("—");
        },
                       QStringLiteral("the customer's name")));
    }

};

QTEST_MAIN(TestJourneyCustomerDetail)
#include "tst_journey_customer_detail.moc"
