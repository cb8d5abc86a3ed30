#pragma once

// Shared fixture of the sync engine tests: a real local database in the
// test's own folders, a clock the test moves, a reachability service on a
// scripted event source whose probe knocks on a real loopback listener, and
// a scripted in-process back office behind the callback slots.

#include "AsyncWait.h"
#include "BoxStore.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "LocalOrderService.h"
#include "NetworkConnectivityService.h"
#include "OfflineOrderStore.h"
#include "SyncService.h"
#include "TestEnv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace synctest {

// What the scripted back office does with one order post.
struct Script {
    enum Kind { Succeed, Fail };
    Kind kind = Succeed;
    QString error; // Fail: the message
    int httpStatus = 0; // Fail: 0 = no answer
    qint64 delayMs = 0; // answer after this long on the process clock
};

inline Script fail(const QString& text, int status = 0, qint64 delayMs = 0)
{
    return { Script::Fail, text, status, delayMs };
}
inline Script succeed(qint64 delayMs = 0)
{
    return { Script::Succeed, {}, 0, delayMs };
}

// The back office as the sync engine's callbacks see it.
class ScriptedServer : public QObject {
public:
    struct Post {
        QString local; // "local_order_number" of the payload, else its "note"
        QVariantMap payload;
        qint64 atMs; // monotonic time of the call
    };

    // Per order: scripts used in turn; the last one repeats. Unlisted orders succeed.
    QHash<QString, QList<Script>> scripts;
    QList<Post> posts;
    QList<TransactionRequest> transactions;
    QVariantMap transactionAnswer { { "success", true } };
    bool transactionThrows = false;
    std::function<void(const QString&)> onPost; // runs as the post arrives
    qint64 nextId = 1001;

    static QString orderOf(const QVariantMap& payload) { return payload.value("note").toString(); }

    QCoro::Task<QVariantMap> createOrder(QVariantMap payload)
    {
        const QString local = orderOf(payload);
        posts.append({ local, payload, Clock::instance().monotonicMs() });
        if (onPost)
            onPost(local);
        Script s;
        auto& list = scripts[local];
        if (!list.isEmpty())
            s = list.size() > 1 ? list.takeFirst() : list.first();
        const QPointer<ScriptedServer> self(this);
        co_await asyncwait::sleepFor(this, s.delayMs);
        if (!self)
            throw SyncCallError(QStringLiteral("the back office went"));
        if (s.kind == Script::Fail)
            throw SyncCallError(s.error, s.httpStatus);
        const qint64 id = nextId++;
        co_return QVariantMap { { "id", id },
            { "order_serial_no", QStringLiteral("S-%1").arg(id) } };
    }

    int postsFor(const QString& local) const
    {
        return int(std::count_if(
            posts.begin(), posts.end(), [&](const Post& p) { return p.local == local; }));
    }

    void wire(SyncService& sync)
    {
        sync.createOrderOnServer
            = [this](QVariantMap payload) { return createOrder(std::move(payload)); };
        sync.saveTransactionOnServer = [this](TransactionRequest r) -> QCoro::Task<QVariantMap> {
            transactions.append(r);
            if (transactionThrows)
                throw SyncCallError(QStringLiteral("Gateway down"), 503);
            co_return transactionAnswer;
        };
    }
};

// A loopback listener for the reachability probe.
struct ProbeTarget {
    ProbeTarget()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection())
                s->deleteLater();
        });
    }
    QTcpServer server;
};

struct Fixture {
    // Each start-up box at once, as a start opens them (the pull's tests
    // watch every write), or each when a test first asks for it.
    enum class Boxes { All, OnFirstUse };
    explicit Fixture(Boxes boxes = Boxes::All)
    {
        Clock::setInstance(&clock);
        DatabaseService::setTenantProvider({});
        LocalOrderService::resetNumbering();
        if (boxes == Boxes::All)
            db.initialize();
        else
            db.initializeOnFirstUse();
        ProbeTargets targets;
        targets.tcp = { { QStringLiteral("127.0.0.1"), probe.server.serverPort() } };
        targets.hostName.clear();
        source = new ManualNetworkChangeSource({ ConnectionKind::Ethernet });
        net = std::make_unique<NetworkConnectivityService>(source, targets);
        net->onInit();
        settle();
        sync = std::make_unique<SyncService>(net.get(), &db);
        // The catalogue's rows are encoded on the spot, not on the pool: the
        // clock moves only when a test moves it.
        sync->setEncodingRunner([](const std::function<void()>& job) { job(); });
        server.wire(*sync);
        orders = std::make_unique<LocalOrderService>(&db, QStringLiteral("DEV1"));
    }
    ~Fixture()
    {
        sync.reset();
        net.reset();
        db.closeDatabase();
        DatabaseService::setTenantProvider({});
        Clock::setInstance(nullptr);
    }

    // Lets queued socket work run (probes on loopback).
    // The events queued, each turn after the box store's writer thread has
    // written what it was given, so a pull goes on without the clock moving.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            BoxStore::instance().waitForBackgroundRows();
            QCoreApplication::processEvents();
        }
    }

    void goOffline() { source->setKinds({ ConnectionKind::None }); }
    // A network event; the probe reaches the listener and the flag comes back.
    void goOnline()
    {
        source->setKinds({ ConnectionKind::Ethernet });
        QTRY_VERIFY(net->isConnected());
    }

    // A stored order whose payload names it in "note" (the scripted server
    // keys on that); its local number is returned.
    QString addOrder(const QString& note, QJsonObject payload = {}, double total = 100)
    {
        payload.insert("note", note);
        const auto saved = orders->saveOfflineOrder(
            QString::fromUtf8(QJsonDocument(payload).toJson()), QStringLiteral("takeaway"), total);
        clock.advance(1); // distinct creation times keep the order stable
        noteToNumber.insert(note, saved->localOrderNumber);
        return saved->localOrderNumber;
    }

    OfflineOrder order(const QString& note)
    {
        return **OfflineOrderStore(&db).getOfflineOrderByLocalNumber(
            noteToNumber.value(note, note));
    }

    // Runs a task to its end, moving the clock in steps.
    template <typename T> T drive(QCoro::Task<T> task, qint64 stepMs = 50, qint64 limitMs = 600000)
    {
        for (qint64 spent = 0; !task.isReady() && spent < limitMs; spent += stepMs) {
            settle();
            if (!task.isReady())
                clock.advance(stepMs);
        }
        if (!task.isReady())
            qFatal("task did not finish");
        return QCoro::waitFor(std::move(task));
    }

    TestEnv env;
    ManualClock clock { QDateTime(QDate(2025, 3, 14), QTime(10, 0)) };
    DatabaseService db;
    ProbeTarget probe;
    ManualNetworkChangeSource* source = nullptr;
    std::unique_ptr<NetworkConnectivityService> net;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<LocalOrderService> orders;
    ScriptedServer server;
    QHash<QString, QString> noteToNumber;
};

} // namespace synctest
