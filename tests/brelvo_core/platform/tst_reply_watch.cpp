/*
 * Checks how a wait on a network reply ends under different limits. Each row serves one answer
 * from a fake server, starts watched() on the reply and then moves a manual clock until the task
 * is done, so long waits need not pass in real time. The network traffic itself is still
 * asynchronous, which is why the loop lets sent bytes arrive before it moves the clock again.
 */
#include "FakeBackOffice.h"
#include "ReplyWatch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtTest>

#include <QCoro/QCoroTask>

Q_DECLARE_METATYPE(TransferEnd)

namespace {
// The coroutine starts running at the call and keeps watch in its frame until the wait ends. It
// does not own reply, which has to outlive the wait.
QCoro::Task<TransferEnd> watched(QNetworkReply* reply, TransferLimits limits)
{
    ReplyWatch watch(reply, limits);
    co_return co_await watch;
}
}

// One answer served as the row says, watched within the row's limits, the
// clock moved in 6 s steps while it waits: how the wait ended. A total
// limit cuts a file still arriving; an inactivity limit lets it finish.
class TestReplyWatch : public QObject {
    Q_OBJECT
private slots:
    void ends_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<qint64>("totalMs");
        QTest::addColumn<qint64>("idleMs");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<TransferEnd>("end");
        FakeResponse whole = FakeResponse::json({ { "ok", true } });
        FakeResponse pieces;
        pieces.body = QByteArray(8, 'x');
        pieces.chunkBytes = 1; // one byte every 6 s: 42 s in all
        pieces.chunkEveryMs = 6000;
        FakeResponse stops = pieces;
        stops.silentAfter = 2;
        FakeResponse silent;
        silent.neverAnswer = true;
        FakeResponse announcedLarge = pieces;
        // Only the announced length breaks the row's cap of 60 bytes; the body itself has 8.
        announcedLarge.announcedLength = 400 * 1024 * 1024;
        FakeResponse growsLarge = pieces;
        // Two chunks of 4 bytes: the first stays under the row's cap of 6, the second brings the
        // total to 8.
        growsLarge.chunkBytes = 4;
        // A limit of 0 is no limit: this row ends as Finished with idleMs and maxBytes both 0.
        QTest::newRow("answered") << whole << 30000ll << 0ll << 0ll << false << TransferEnd::Finished;
        QTest::newRow("interactive: silent past the total")
            << silent << 30000ll << 0ll << 0ll << false << TransferEnd::TimedOut;
        QTest::newRow("interactive: still arriving past the total")
            << pieces << 30000ll << 0ll << 0ll << false << TransferEnd::TimedOut;
        QTest::newRow("transfer: still arriving at 42 s")
            << pieces << 0ll << 30000ll << 0ll << false << TransferEnd::Finished;
        QTest::newRow("transfer: stops arriving")
            << stops << 0ll << 30000ll << 0ll << false << TransferEnd::Silent;
        QTest::newRow("transfer: announced beyond the cap")
            << announcedLarge << 0ll << 30000ll << 60ll << false << TransferEnd::TooLarge;
        QTest::newRow("transfer: arriving beyond the cap")
            << growsLarge << 0ll << 30000ll << 6ll << false << TransferEnd::TooLarge;
        QTest::newRow("transfer: cancelled") << pieces << 0ll << 30000ll << 0ll << true << TransferEnd::Cancelled;
    }
    void ends()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(qint64, totalMs);
        QFETCH(qint64, idleMs);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, cancel);
        QFETCH(TransferEnd, end);
        ManualClock clock;
        Clock::setInstance(&clock);
        FakeBackOffice office;
        QVERIFY(office.listen());
        office.on("GET", "/file", answer);
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(office.apiBase() + "/file")));
        TransferCancel cancelling;
        TransferLimits limits { totalMs, idleMs, maxBytes, &cancelling };
        auto task = watched(reply, limits);
        // Holds the clock still until the server has the request, so the steps below count from
        // the same start.
        QTRY_COMPARE(office.requests().size(), 1);
        if (cancel)
            cancelling.cancel();
        int taken = 0;
        // Twelve steps are 72 s, enough for the slow answer that finishes at 42 s; a wait that
        // never ends leaves the loop and fails the check after it.
        while (taken < 12) {
            // Before the clock moves on, what was sent has reached the
            // client; once all of it was sent, the answer's end has.
            const bool all = !answer.neverAnswer && answer.announcedLength < 0
                && answer.bodySentBy(taken) == answer.body.size();
            // Comparing bytesAvailable() with the total sent works only as long as nothing reads
            // from the reply meanwhile, since reading would lower the count.
            QTRY_VERIFY(task.isReady() || (!all && reply->bytesAvailable() >= answer.bodySentBy(taken)));
            if (task.isReady())
                break;
            clock.advance(6000);
            ++taken;
        }
        QVERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(std::move(task)), end);
        reply->abort();
        reply->deleteLater();
        Clock::setInstance(nullptr);
    }
};

QTEST_MAIN(TestReplyWatch)
#include "tst_reply_watch.moc"
