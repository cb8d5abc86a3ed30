/*
 * Sets up and tears down the terminal that pre-order tests run on. A test calls start(), gives the
 * fake its answers through serveList() or load(), drives the controller through c(), then looks at
 * the queue, the cache and the snackbar through the small readers. The registry, preferences,
 * snackbar and clock are shared by the whole process, so stop() has to follow start(), or one
 * test's state would reach the next.
 */
#pragma once

#include "AppSnackbar.h"
#include "BackOfficeTestKit.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "LocalOrderService.h"
#include "PendingPreOrderUpdateQueue.h"
#include "PreOrderCache.h"
#include "PreOrderController.h"
#include "Preferences.h"
#include "ServiceRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

// A signed-out terminal over a fake back office, with the real database,
// small key-value store and local order store in its folders, a manual
// clock and one pre-order controller.
struct PreOrderFixture {
    BackOfficeRig rig;
    std::unique_ptr<ManualClock> clock;
    DatabaseService* db = nullptr;
    LocalOrderService* local = nullptr;
    std::unique_ptr<PreOrderController> controller;
    PreOrderServices services;

    bool start()
    {
        if (!rig.start(QStringLiteral("k")))
            return false;
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
        // Clock is handed a bare pointer while the fixture keeps the ownership, so the clock has
        // to outlive whatever asks for the time.
        Clock::setInstance(clock.get());
        AppSnackbar::instance().reset();
        db = ServiceRegistry::instance().put(new DatabaseService);
        if (!db->initializeOnFirstUse())
            return false;
        local = ServiceRegistry::instance().put(new LocalOrderService(db, QStringLiteral("9")));
        controller = std::make_unique<PreOrderController>(services);
        return true;
    }
    void stop()
    {
        // The controller goes first, while the database and the registered services it works with
        // still exist.
        controller.reset();
        AppSnackbar::instance().reset();
        // db is still null when start() gave up before the database was made.
        if (db)
            db->closeDatabase();
        ServiceRegistry::instance().reset();
        Preferences::resetShared();
        rig.stop();
        clock.reset();
    }
    // The stores closed and opened again, as at the next start.
    void reopen()
    {
        Preferences::resetShared();
        db->closeDatabase();
        // A failed QVERIFY leaves reopen() only; the calling test runs on, already marked as
        // failed.
        QVERIFY(db->initializeOnFirstUse());
    }

    FakeBackOffice& fake() { return *rig.fake; }
    PreOrderController& c() { return *controller; }

    void serveList(const QJsonValue& data)
    {
        rig.fake->on("GET", "/admin/pre-order", FakeResponse::json({ { "data", data } }));
    }
    void load(const QJsonArray& rows)
    {
        serveList(rows);
        run(controller->fetchPreOrders());
    }

    QJsonArray queued() const { return PendingPreOrderUpdateQueue()._readAll(); }
    QJsonArray index() const { return PreOrderCache(db).readIndex(); }
    QJsonObject cached(qint64 id) const { return PreOrderCache(db).document(id).value_or(QJsonObject()); }

    // A pre-order saved on this terminal with its total and advance.
    QString saveLocal(double total, double advance, const QString& type = QStringLiteral("pre_order"))
    {
        // The total goes in as text with two decimals, 100 as "100.00", while the advance stays a
        // JSON number.
        const QJsonObject payload { { "total", QString::number(total, 'f', 2) },
            { "advance_amount", advance }, { "scheduled_at", "2025-03-12T10:00:00" } };
        const auto saved = local->saveOfflineOrder(
            QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)), type, total);
        // A failed save comes back as an empty string.
        return saved ? saved.value.localOrderNumber : QString();
    }

    QString snackTitle() const { return AppSnackbar::instance().title(); }
    QString snackMessage() const { return AppSnackbar::instance().message(); }
};

// A pre-order as the back office lists it.
inline QJsonObject preOrderRow(qint64 id, const QString& updatedAt, double balance = 40)
{
    // The balance is written as given and not worked out: the default 40 fits 100.00 less 60.00,
    // but another value changes balance_due alone.
    QJsonObject row { { "id", id }, { "order_serial_no", QStringLiteral("PO-%1").arg(id) },
        { "status", 1 }, { "payment_status", 20 }, { "order_type", 10 },
        { "scheduled_at", "2025-03-12T10:00:00" }, { "total", "100.00" },
        { "advance_amount", "60.00" }, { "balance_due", QString::number(balance, 'f', 2) } };
    // An empty stamp leaves the key out altogether instead of sending an empty text.
    if (!updatedAt.isEmpty())
        row.insert("updated_at", updatedAt);
    return row;
}

inline FakeResponse silence()
{
    FakeResponse r;
    r.neverAnswer = true;
    return r;
}
