#include "SentOrder.h"
#include "TerminalHarness.h"

#include <QtTest>

// An order sent from this terminal, cancelled from its details page.
class TestJourneyCancelOrder : public QObject {
    Q_OBJECT
private slots:
    // "Cancel Order" asks the reason, and the order is cancelled with it.
    void cancelOrderAsksItsReason()
    {
        TerminalHarness t;
        JOURNEY(t, openSentOrder(t));
        JOURNEY(t, t.click(QStringLiteral("headerButton:Cancel Order")));
        JOURNEY(t, t.waitForItem(QStringLiteral("cancelReasonDialog")));
        JOURNEY(t, t.typeInto(QStringLiteral("cancelReasonField"), QStringLiteral("Guest left")));
        JOURNEY(t, t.click(QStringLiteral("dialogAccept"), QStringLiteral("cancelReasonDialog")));
        const QString cancel = QStringLiteral("/pos/orders/6001/cancel");
        JOURNEY(t, t.waitFor([&] { return !t.backOffice().requestsTo(cancel).isEmpty(); },
                       QStringLiteral("the cancellation to be sent")));
        QCOMPARE(t.backOffice().requestsTo(cancel).first().json().value(QStringLiteral("reason")).toString(),
            QStringLiteral("Guest left"));
    }

};

QTEST_MAIN(TestJourneyCancelOrder)
#include "tst_journey_cancel_order.moc"
