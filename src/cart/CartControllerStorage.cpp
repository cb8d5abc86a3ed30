// The cart's copy in the preferences store: lines, bound order and KOT
// tracking, restored after a login within 60 minutes.
#include "CartController.h"

#include "CartPeers.h"
#include "Clock.h"
#include "OrderedJson.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "StoredCartKeys.h"

#include <QDebug>
#include <QHash>
#include <QJsonDocument>
#include <QtNumeric>

#include <limits>
#include <stdexcept>

namespace {
// Gives one decimal for the log texts: 90000 ms becomes "1.5".
QString minutes(qint64 ms)
{
    return QString::number(double(ms) / 60000.0, 'f', 1);
}
}

// A kept text stands for a line while the line compares equal to the one it
// was written from (equal JSON values write the same text).
QByteArray CartController::storedLinesText()
{
    // Built beside the old list, because kept points into m_storedLines until the end of the loop.
    QList<StoredLine> fresh;
    fresh.reserve(m_items.size());
    QMultiHash<QString, qsizetype> earlierById; // filled on the first line that moved
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const CartItem& line = m_items[i];
        const StoredLine* kept = nullptr;
        // The cheap case comes first: an unchanged line at its old index needs one comparison and
        // no lookup.
        if (i < m_storedLines.size() && m_storedLines[i].line == line) {
            kept = &m_storedLines[i];
        } else if (!m_storedLines.isEmpty()) {
            // After a removal the later lines move up. If A goes from A, B, C, then B sits at
            // index 0 and is found again by its id.
            if (earlierById.isEmpty()) {
                for (qsizetype j = 0; j < m_storedLines.size(); ++j)
                    earlierById.insert(m_storedLines[j].line.id, j);
            }
            // Several stored lines can share an id and differ in their customizations, so those
            // under the id are compared until one is equal.
            for (auto it = earlierById.constFind(line.id);
                 !kept && it != earlierById.cend() && it.key() == line.id; ++it) {
                if (m_storedLines[*it].line == line)
                    kept = &m_storedLines[*it];
            }
        }
        // Only a line with no equal earlier copy is written to JSON anew. The others take over
        // their old text.
        fresh.append(kept ? *kept : StoredLine { line, line.toJsonText() });
    }
    // Replaces the whole list, so texts of lines no longer in the cart do not pile up.
    m_storedLines = std::move(fresh);
    QList<QByteArray> texts;
    texts.reserve(m_storedLines.size());
    for (const StoredLine& stored : std::as_const(m_storedLines))
        texts.append(stored.text);
    return OrderedJson::array(texts);
}

// A failure is logged and not passed to the caller. m_savedSinceChange is the sign that a save
// went through.
void CartController::saveCartToStorage()
{
    // Synchronous from the state of this moment, so the last save always
    // holds the latest cart.
    try {
        Preferences& preferences = Preferences::instance();
        // Every key in one write of the file: a scan's add waits for its
        // sync to disk, so it must wait for one, not one per key.
        Preferences::Values sets { { StoredCartKeys::kData, QString::fromUtf8(storedLinesText()) },
            { StoredCartKeys::kTimestamp, double(Clock::instance().epochMs()) } };
        // Gathered here so that removals go out in the same write as the new values. A key in
        // neither list is not touched by this save.
        QStringList removals;
        // Has its own catch so that trouble with the order context does not stop the lines from
        // being saved. Without a table service the stored order keys stay as they were.
        try {
            auto* table = registry().find<CartTableBinding>();
            if (!table)
                throw std::runtime_error("TableService not available");
            const QString number = table->orderNumber();
            // An empty number means no order is bound. The old keys are then removed, or a later
            // load would tie this cart to the earlier order.
            if (!number.isEmpty()) {
                sets.append({ StoredCartKeys::kOrderNumber, number });
                sets.append({ StoredCartKeys::kOrderId, table->orderId() });
                qDebug().noquote() << QStringLiteral("💾 Cart order context saved: #%1 (id %2)")
                                          .arg(number, table->orderId());
            } else {
                removals << StoredCartKeys::kOrderNumber << StoredCartKeys::kOrderId;
            }
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("Could not save the cart's order context: ")
                    + QString::fromUtf8(e.what());
        }
        // An empty map removes the key, so tracking from an earlier cart cannot come back with
        // this one.
        if (!m_kotTracking.isEmpty()) {
            QJsonObject records;
            for (auto it = m_kotTracking.cbegin(); it != m_kotTracking.cend(); ++it)
                records.insert(it.key(), it.value().toJson());
            sets.append({ StoredCartKeys::kKotTracking,
                QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact)) });
            qDebug().noquote()
                << QStringLiteral("💾 KOT tracking saved: %1 records").arg(m_kotTracking.size());
        } else {
            removals << StoredCartKeys::kKotTracking;
        }
        // Throws into the catch below, so the flag after it is not set for a write that failed.
        if (!preferences.update(sets, removals))
            throw std::runtime_error(preferences.lastError().toStdString());
        m_savedSinceChange = true;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error saving cart: ") + QString::fromUtf8(e.what());
    }
}

// Positive for a time in the past and negative for one ahead of the clock: 5,000,000 less
// 1,400,000 gives 3,600,000 ms, or 60 minutes.
qint64 CartController::storedCartAgeMs(qint64 nowMs, qint64 storedAtMs)
{
    // A stored time so far off that the difference overflows is as old (or
    // as new) as can be.
    qint64 age = 0;
    // Overflow of signed numbers is undefined in C++, so the subtraction goes through a checked
    // call that reports it instead.
    if (qSubOverflow(nowMs, storedAtMs, &age))
        return storedAtMs < nowMs ? std::numeric_limits<qint64>::max()
                                  : std::numeric_limits<qint64>::min();
    return age;
}

// Works all or nothing: one bad line throws, and the lines read before it are dropped with the
// local list.
QList<CartItem> CartController::readStoredCart(const QString& text)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw std::runtime_error(parseError.errorString().toStdString());
    if (!doc.isArray())
        throw std::runtime_error("the stored cart is not a list");
    QList<CartItem> restored;
    const QJsonArray lines = doc.array();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Tested before toObject, which would turn another type into an empty object and hide the
        // real cause. The index in the message counts from 0.
        if (!lines[i].isObject())
            throw std::runtime_error(QStringLiteral("line %1 is not a map").arg(i).toStdString());
        QString error;
        const auto line = CartItem::fromJson(lines[i].toObject(), &error);
        if (!line)
            throw std::runtime_error(QStringLiteral("line %1: %2").arg(i).arg(error).toStdString());
        restored.append(*line);
    }
    return restored;
}

// Restores in a fixed order: lines first, then the order number and id, then KOT tracking. Nothing
// stored leaves the present cart alone, while a stored cart without a time or past its age is
// deleted and the present one emptied.
QCoro::Task<> CartController::loadCartFromStorage()
{
    Preferences& preferences = Preferences::instance();
    if (!preferences.contains(StoredCartKeys::kData))
        co_return;
    // Shared by the two discard paths. Both run before the first co_await, so the controller
    // cannot have gone away in between.
    auto emptyCart = [this] {
        m_items.clear();
        m_kotTracking.clear();
        refreshItems();
        emit cartChanged();
    };
    // Without a stored time the age cannot be known, so the cart is treated like one that is too
    // old.
    if (!preferences.contains(StoredCartKeys::kTimestamp)) {
        qDebug().noquote() << QStringLiteral("Stored cart has no timestamp, discarding it");
        for (const QString& key : { StoredCartKeys::kData, StoredCartKeys::kOrderNumber, StoredCartKeys::kOrderId,
                 StoredCartKeys::kKotTracking })
            preferences.remove(key);
        emptyCart();
        co_return;
    }
    const qint64 age = storedCartAgeMs(Clock::instance().epochMs(), preferences.getInt(StoredCartKeys::kTimestamp));
    // A cart exactly at the limit is still restored, and so is one whose stored time lies ahead of
    // the clock.
    if (age > kMaxStoredCartAgeMs) {
        qDebug().noquote() << QStringLiteral("Stored cart is stale (%1 minutes old), discarding it")
                                  .arg(minutes(age));
        for (const QString& key : { StoredCartKeys::kData, StoredCartKeys::kTimestamp, StoredCartKeys::kOrderNumber, StoredCartKeys::kOrderId, StoredCartKeys::kKotTracking })
            preferences.remove(key);
        emptyCart();
        co_return;
    }
    qDebug().noquote() << QStringLiteral("Restoring cart saved %1 minutes ago").arg(minutes(age));
    QList<CartItem> restored;
    // Reads into a local list. If that fails, both the cart in memory and the stored keys stay as
    // they are.
    try {
        restored = readStoredCart(preferences.getString(StoredCartKeys::kData));
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error loading cart: ")
                + QString::fromUtf8(e.what());
        co_return;
    }
    m_items = restored;
    for (const CartItem& line : std::as_const(m_items))
        qDebug().noquote() << QStringLiteral("  restored %1 (id %2, kitchen status %3)")
                                  .arg(line.name, line.id,
                                      line.kitchenStatus ? QString::number(*line.kitchenStatus)
                                                         : QStringLiteral("none"));
    // Refreshes and signals before the awaits below, so the lines can be shown without waiting for
    // the table binding.
    refreshItems();
    emit cartChanged();

    auto* table = registry().find<CartTableBinding>();
    // The controller may be destroyed while this coroutine is suspended. The pointer then turns
    // null, and it is tested before members are used again.
    QPointer<CartController> self(this);
    if (!m_items.isEmpty()) {
        const QString number = preferences.getString(StoredCartKeys::kOrderNumber);
        const QString id = preferences.getString(StoredCartKeys::kOrderId);
        // Both parts are needed. A number without an id, or the reverse, is treated as no order
        // context.
        if (!number.isEmpty() && !id.isEmpty()) {
            if (table) {
                // A failure here is only logged, so the KOT tracking below is still restored.
                try {
                    co_await table->updateOrderNumber(number);
                    co_await table->updateOrderId(id);
                } catch (const std::exception& e) {
                    qDebug().noquote() << QStringLiteral("Could not restore the order context: ")
                            + QString::fromUtf8(e.what());
                }
            } else {
                qDebug().noquote()
                    << QStringLiteral("TableService not available, order context not restored");
            }
        } else {
            qDebug().noquote() << QStringLiteral("No order context to restore");
        }
        if (!self)
            co_return;
        // Cleared before reading, so tracking already in memory does not mix with the stored
        // records and a failed read leaves the map empty.
        m_kotTracking.clear();
        if (preferences.contains(StoredCartKeys::kKotTracking)) {
            try {
                const QJsonDocument doc
                    = QJsonDocument::fromJson(preferences.getString(StoredCartKeys::kKotTracking).toUtf8());
                if (!doc.isObject())
                    throw std::runtime_error("not a JSON object");
                // Collected in a local map and taken over after the last record, so one bad record
                // does not leave half of the tracking in place.
                QMap<QString, KOTTracking> tracking;
                const QJsonObject records = doc.object();
                for (auto it = records.begin(); it != records.end(); ++it) {
                    QString error;
                    const auto record = KOTTracking::fromJson(it.value().toObject(), &error);
                    if (!record)
                        throw std::runtime_error(error.toStdString());
                    tracking.insert(it.key(), *record);
                }
                m_kotTracking = tracking;
            } catch (const std::exception& e) {
                qDebug().noquote() << QStringLiteral("Could not restore KOT tracking: ")
                        + QString::fromUtf8(e.what());
            }
        }
        // A second signal, because the order context and tracking were set after the first one.
        emit cartChanged();
    } else {
        // A stored cart with no lines has no use for an order or tracking, so the stored keys go
        // and the table binding is emptied as well.
        for (const QString& key : { StoredCartKeys::kOrderNumber, StoredCartKeys::kOrderId, StoredCartKeys::kKotTracking })
            preferences.remove(key);
        if (table) {
            co_await table->updateOrderNumber(QString());
            co_await table->updateOrderId(QString());
        } else {
            qDebug().noquote() << QStringLiteral(
                "TableService not available, order context not emptied");
        }
    }
}

// Holds back offer notices while the cart is restored, and lets a timer end that instead of ending
// it at once.
QCoro::Task<> CartController::loadCartAfterLogin()
{
    qDebug().noquote() << QStringLiteral("🛒 Loading cart after login");
    // Has to come before the load, which emits cartChanged and could set off notices.
    if (auto* offers = registry().find<CartOffers>())
        offers->setSuppressOfferNotifications(true);
    else
        qDebug().noquote() << QStringLiteral(
            "OffersController not available, offer notices not suppressed");
    // Taken before the first co_await, while the controller is known to exist, and tested before
    // the timer is given this.
    QPointer<CartController> self(this);
    co_await loadCartFromStorage();
    if (auto* table = registry().find<CartTableBinding>()) {
        // Comes after the load, because the load may bind the stored order. If that order was
        // already delivered, the binding is reset; the cart's lines are not touched here.
        if (table->isDelivered()) {
            co_await table->resetAll();
            qDebug().noquote() << QStringLiteral(
                "Bound order was already delivered, table binding reset");
        }
    } else {
        qDebug().noquote() << QStringLiteral("TableService not available after login");
    }
    if (!self)
        co_return;
    // The callback captures nothing and looks the offers up again when it runs, so it holds no
    // pointer that could have gone stale by then.
    Clock::instance().schedule(kOfferNoticeSuppressMs, this, [] {
        if (auto* offers = registry().find<CartOffers>())
            offers->setSuppressOfferNotifications(false);
        else
            qDebug().noquote() << QStringLiteral(
                "OffersController not available to end the notice suppression");
    });
    qDebug().noquote() << QStringLiteral("🛒 Cart loaded after login");
}
