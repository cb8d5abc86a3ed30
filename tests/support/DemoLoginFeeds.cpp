/*
 * Listens to the requests a FakeBackOffice receives and, after each accepted PIN login, schedules
 * two batches on the Clock, which go out through the caller's publish function.
 */
#include "DemoLoginFeeds.h"

#include "Clock.h"
#include "DemoCallerId.h"
#include "DemoOrderFeed.h"
#include "DemoSeed.h"
#include "FakeBackOffice.h"

#include <QObject>
#include <QPointer>

void DemoLoginFeeds::follow(FakeBackOffice& backOffice, QObject* context, Publish publish)
{
    QObject::connect(&backOffice, &FakeBackOffice::requestReceived, context,
        [context = QPointer<QObject>(context), publish](const RecordedRequest& r) {
            if (r.method != "POST" || r.path != QLatin1String("/auth/pin-login") || !DemoSeed::signsIn(r))
                return;
            // The messages are built when the delay ends, not at login; publish is copied into the
            // callback because this handler has returned by then.
            Clock::instance().schedule(kOrderFeedDelayMs, context, [publish] { publish(DemoOrderFeed::messages()); });
            Clock::instance().schedule(kCallsDelayMs, context, [publish] { publish(DemoCallerId::messages()); });
        });
}
