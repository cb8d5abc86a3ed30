/*
 * Gives offline orders their local number, stores them and later patches the stored records. A
 * save takes a free number first, then collects the token counter and the caller's writes and
 * commits them with the order in one transaction; the dining table is marked only after that. The
 * number mode and the last sequences are shared by all instances in the process, while the device
 * id and the store belong to each instance. Failures in numbering, storing and patching go back to
 * the caller, whereas a table that cannot be marked only leaves a console line.
 */
#include "LocalOrderService.h"

#include "DatabaseService.h"
#include "LocalOrderResponseService.h"
#include "OrderClock.h"
#include "OrderRandom.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

const QString RandomMode = QStringLiteral("random");
const QString SequenceMode = QStringLiteral("sequence");

constexpr int RandomNumberTries = 40;
constexpr int ShortSuffixTries = 30;

// Class-level numbering state, shared by every instance.
QString s_numberMode = SequenceMode;
// Keeps numbers from being handed out twice while their orders are not stored yet or after a save
// has failed. The prefix contains the day, so a new day finds no entry and starts over.
QHash<QString, int> s_lastSequence; // prefix -> last sequence handed out by this process

void info(const QString& line)
{
    qInfo().noquote() << line;
}

// A double as the console has always shown amounts ("250.0", "12.5").
QString amountText(double value)
{
    // 250 prints as "250" and gets ".0" added; 12.5 stays as it is. Large values in exponent form,
    // such as "1e+20", and "inf" or "nan" must not get the suffix. Fifteen digits hide binary
    // noise, so 0.1 + 0.2 shows as "0.3".
    QString text = QString::number(value, 'g', 15);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.'))
        && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

}

// The device id goes into each order number. Numbers are checked only against this device's own
// orders, so two devices need different ids to stay apart.
LocalOrderService::LocalOrderService(
    DatabaseService* database, const QString& deviceId, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_deviceId(deviceId)
    , m_store(database)
{
}

// Held in memory only, so it has to be set again after each process start. Any text other than
// "random" selects sequence mode.
void LocalOrderService::configureNumberMode(const QString& mode)
{
    s_numberMode = mode == RandomMode ? RandomMode : SequenceMode;
}

QString LocalOrderService::numberMode()
{
    return s_numberMode;
}

// Stored orders are untouched, and nextSequenceNumber reads them again, so numbering goes on after
// the last saved order instead of reusing its number.
void LocalOrderService::resetNumbering()
{
    s_numberMode = SequenceMode;
    s_lastSequence.clear();
}

// ------------------------------------------------------------------ saving

BoxResult<OfflineOrder> LocalOrderService::saveOfflineOrder(const QString& payloadJson,
    const QString& orderType, double total, const std::optional<QString>& discountType,
    std::optional<double> discountValue, const SaveExtras& extras)
{
    using Result = BoxResult<OfflineOrder>;
    // Taken before the transaction opens. If a later step fails, a sequence number is not given
    // back, and the next order leaves a gap.
    const BoxResult<QString> number = generateLocalOrderNumber();
    if (!number)
        return Result::failure(number.error);

    OfflineOrder order;
    order.localOrderNumber = *number;
    order.orderPayload = payloadJson;
    order.orderType = orderType;
    order.totalAmount = total;
    order.syncStatus = OfflineOrder::Pending;
    order.syncAttempts = 0;
    order.kotFired = false;
    order.discountType = discountType;
    order.discountValue = discountValue;
    order.isBulkOrder = false;
    order.createdAt = OrderClock::now();
    order.tenantId = DatabaseService::currentTenantId();

    // The order and everything written with it: one transaction.
    BoxTransaction transaction(BoxStore::instance());
    // Box writes that go to the store together with the order, so that a token counter or a
    // caller's record is not saved without it.
    QList<BoxWrite> with;
    // The caller built the payload before the number existed. stamp receives the number and
    // returns the text to be stored, which is also the text that more and the table marking see.
    if (extras.stamp)
        order.orderPayload = extras.stamp(order.localOrderNumber, payloadJson);
    if (extras.token) {
        // Draws without writing, because generateOfflineTokenNumber would store the counter on its
        // own. The count in memory moves on at once and stays there if the save fails, so that
        // token is skipped and not given out again.
        const auto draw = LocalOrderResponseService::drawOfflineToken(
            extras.token->first, extras.token->second);
        if (!draw.token.isEmpty())
            order.tokenNumber = draw.token;
        // Random tokens come without a counter, so the counters box is not opened for them.
        if (draw.counter) {
            const BoxResult<Box*> counters = m_database
                ? m_database->openBox(LocalOrderResponseService::CountersBox)
                : BoxResult<Box*>::failure(QStringLiteral("The local database is not available"));
            if (!counters)
                return Result::failure(counters.error);
            with.append({ *counters, {}, { { draw.counter->first, draw.counter->second } } });
        }
    }
    // Runs after stamp and the token draw, so the caller builds its writes from the final payload
    // and token. A failure here ends the save before the order reaches the store.
    if (extras.more) {
        const BoxResult<QList<BoxWrite>> more = extras.more(order);
        if (!more)
            return Result::failure(more.error);
        with += *more;
    }
    if (const BoxStatus saved = m_store.saveOfflineOrder(order, with); !saved)
        return Result::failure(saved);
    // The order counts as saved from here on. What follows must not turn the result into a
    // failure, or a caller might save the same order a second time.
    if (const BoxStatus committed = transaction.commit(); !committed)
        return Result::failure(committed);
    info(QStringLiteral("LocalOrderService: Saved offline order %1 (Amount: %2)")
             .arg(order.localOrderNumber, amountText(total)));
    if (extras.token && order.tokenNumber)
        info(QStringLiteral("LocalOrderService: Token %1 saved for order %2")
                 .arg(*order.tokenNumber, order.localOrderNumber));
    if (orderType == QLatin1String("dine_in"))
        markDiningTableOccupied(order);
    return order;
}

// Works from the stored payload text, not from the caller's objects. Each way out is a console
// line at most, since the order is already committed.
void LocalOrderService::markDiningTableOccupied(const OfflineOrder& order)
{
    QJsonParseError parseError;
    const QJsonDocument document
        = QJsonDocument::fromJson(order.orderPayload.toUtf8(), &parseError);
    // Covers broken text and valid JSON of another kind. "[1]" parses without an error but is no
    // object, which is why the reason is chosen in two ways.
    if (!document.isObject()) {
        const QString why = parseError.error != QJsonParseError::NoError
            ? parseError.errorString()
            : QStringLiteral("payload is not a JSON object");
        info(QStringLiteral("LocalOrderService: Failed to mark table occupied locally: %1")
                 .arg(why));
        return;
    }
    const QJsonValue tableValue = document.object().value(QStringLiteral("dining_table_id"));
    const double tableNumber = tableValue.toDouble();
    // JSON numbers arrive as doubles, so the id must be whole and at least 1: 12 passes, while
    // 12.5, 0 and the text "12" do not. The upper bound is 2^53; from there on doubles skip whole
    // numbers and another table could be hit.
    const bool isTableId = tableValue.isDouble() && std::trunc(tableNumber) == tableNumber
        && tableNumber >= 1 && tableNumber < 9007199254740992.0;
    if (!isTableId) {
        info(QStringLiteral(
            "LocalOrderService: No dining_table_id in payload for dine_in order %1 — cannot mark "
            "occupancy locally.")
                 .arg(order.localOrderNumber));
        return;
    }
    const qint64 tableId = qint64(tableNumber);
    if (!m_database) {
        info(QStringLiteral(
            "LocalOrderService: Failed to mark table occupied locally: the local database is not "
            "available"));
        return;
    }
    const BoxResult<bool> marked = m_database->setDiningTableOccupiedLocally(
        tableId, true, order.localOrderNumber, order.totalAmount);
    // Three outcomes: an error, false when the table is not in the cache, and true, which prints
    // nothing.
    if (!marked) {
        info(QStringLiteral("LocalOrderService: Failed to mark table occupied locally: %1")
                 .arg(marked.error));
    } else if (!*marked) {
        info(QStringLiteral(
            "LocalOrderService: WARNING — table %1 not present in dining_tables cache, occupancy "
            "could not be marked locally. The table's section may not have been synced yet.")
                 .arg(tableId));
    }
}

// --------------------------------------------------------------- numbering

BoxResult<QString> LocalOrderService::generateLocalOrderNumber()
{
    return s_numberMode == RandomMode ? nextRandomNumber() : nextSequenceNumber();
}

// Starts one above the higher of two marks, the last saved order and the last number given out.
// With 4 saved and 6 given out, device A1 gets "POS-A1-260101-07" on that day.
BoxResult<QString> LocalOrderService::nextSequenceNumber()
{
    const QString prefix
        = QStringLiteral("POS-%1-%2").arg(m_deviceId, OrderClock::today(QStringLiteral("yyMMdd")));
    const BoxResult<int> saved = highestSavedSequence(prefix);
    if (!saved)
        return BoxResult<QString>::failure(saved.error);
    int sequence = std::max(*saved, s_lastSequence.value(prefix, 0)) + 1;
    // Captures by reference, so each call uses the current sequence. Two digits are a minimum: 7
    // becomes "07" and 100 stays "100".
    auto candidate = [&] {
        return QStringLiteral("%1-%2").arg(prefix).arg(sequence, 2, 10, QLatin1Char('0'));
    };
    // The starting mark can be too low, for example when the last order's suffix was unreadable
    // and counted as 0. Walking up to the first free number keeps a stored order from being
    // overwritten.
    for (;;) {
        const BoxResult<bool> taken = numberTaken(candidate());
        if (!taken)
            return BoxResult<QString>::failure(taken.error);
        if (!*taken)
            break;
        ++sequence;
    }
    // Set after the loop so that the numbers it skipped are included, and before any save, so that
    // two calls in a row differ.
    s_lastSequence.insert(prefix, sequence);
    const QString number = candidate();
    info(QStringLiteral("LocalOrderService: Generated order number: %1").arg(number));
    return number;
}

// Uses a four-digit year where sequence numbers use two, so the two modes do not share a prefix.
// Drawn numbers are not remembered: one counts as taken only when an order is stored under it.
BoxResult<QString> LocalOrderService::nextRandomNumber()
{
    const QString base = QStringLiteral("POS-%1-%2")
                             .arg(m_deviceId, OrderClock::today(QStringLiteral("yyyyMMdd")));
    for (int attempt = 0; attempt < RandomNumberTries; ++attempt) {
        // The first 30 tries use three characters and the last 10 use four, which widens the
        // choice when short suffixes keep colliding.
        const int length = attempt < ShortSuffixTries ? 3 : 4;
        QString suffix;
        for (int i = 0; i < length; ++i)
            suffix += RandomAlphabet.at(OrderRandom::bounded(quint32(RandomAlphabet.size())));
        const QString candidate = base + QLatin1Char('-') + suffix;
        const BoxResult<bool> taken = numberTaken(candidate);
        if (!taken)
            return BoxResult<QString>::failure(taken.error);
        if (!*taken) {
            info(QStringLiteral("LocalOrderService: Generated order number: %1").arg(candidate));
            return candidate;
        }
    }
    // Never over an order already stored: a taken millisecond moves on to the next.
    qint64 millis = OrderClock::now().toMSecsSinceEpoch();
    QString fallback;
    for (;;) {
        // Base 36 packs the milliseconds into digits and capital letters. Adding 1 for a taken
        // number changes the text each time, so the loop does not test the same one twice.
        fallback = base + QLatin1Char('-') + QString::number(millis, 36).toUpper();
        const BoxResult<bool> taken = numberTaken(fallback);
        if (!taken)
            return BoxResult<QString>::failure(taken.error);
        if (!*taken)
            break;
        ++millis;
    }
    info(QStringLiteral("LocalOrderService: Generated order number (fallback): %1").arg(fallback));
    return fallback;
}

// Orders are looked up by their local number as the box key, so no record has to be read. Trouble
// with the box is a failure and not false; otherwise a number could pass as free without having
// been checked.
BoxResult<bool> LocalOrderService::numberTaken(const QString& localOrderNumber)
{
    if (!m_database)
        return BoxResult<bool>::failure(QStringLiteral("The local database is not available"));
    const BoxResult<Box*> box = m_database->box(OfflineOrderStore::OrdersBox);
    if (!box)
        return BoxResult<bool>::failure(box.error);
    return (*box)->contains(localOrderNumber);
}

// The prefix must be the one nextSequenceNumber builds from the same device id. From
// "POS-A1-260101" the part "POS-A1-" is cut off, which leaves the date "260101" for the store. No
// order on that day gives 0, so numbering starts at 01.
BoxResult<int> LocalOrderService::highestSavedSequence(const QString& prefix)
{
    const QString devicePart = QStringLiteral("POS-%1-").arg(m_deviceId);
    const QString date = prefix.mid(devicePart.size());
    const auto last = m_store.getLastLocalOrderForDeviceAndDate(m_deviceId, date);
    if (!last)
        return BoxResult<int>::failure(last.error);
    if (!last->has_value())
        return 0;
    bool isNumber = false;
    // The + 1 steps over the dash: "POS-A1-260101-07" leaves "07", which reads as 7. A suffix that
    // is no number counts as 0, and the search for a free number makes up for it.
    const int sequence = (*last)->localOrderNumber.mid(prefix.size() + 1).toInt(&isNumber);
    return isNumber ? sequence : 0;
}

// ----------------------------------------------------------------- lookups

BoxResult<std::optional<OfflineOrder>> LocalOrderService::getOfflineOrder(
    const QString& localOrderNumber)
{
    return m_store.getOfflineOrderByLocalNumber(localOrderNumber);
}

BoxResult<std::optional<OfflineOrder>> LocalOrderService::getOfflineOrderByServerId(
    qint64 serverOrderId)
{
    using Result = BoxResult<std::optional<OfflineOrder>>;
    // Orders are stored by local number, so a server id means going through all of them. The first
    // match wins, and the cost grows with the number of stored orders.
    const BoxResult<QList<OfflineOrder>> all = m_store.getAllOfflineOrders();
    if (!all)
        return Result::failure(all.error);
    for (const OfflineOrder& order : *all) {
        if (order.serverOrderId == serverOrderId)
            return Result(std::optional<OfflineOrder>(order));
    }
    return Result(std::nullopt);
}

BoxResult<std::optional<QString>> LocalOrderService::getTokenNumber(const QString& localOrderNumber)
{
    using Result = BoxResult<std::optional<QString>>;
    const auto order = m_store.getOfflineOrderByLocalNumber(localOrderNumber);
    if (!order)
        return Result::failure(order.error);
    // An empty result has two meanings, no such order or an order without a token. Callers that
    // must tell them apart need getOfflineOrder.
    if (!order->has_value())
        return Result(std::nullopt);
    return Result((*order)->tokenNumber);
}

// ---------------------------------------------------------- record updates

BoxStatus LocalOrderService::updateOrderPayload(
    const QString& localOrderNumber, const QString& payloadJson)
{
    // Replaces one key in the stored map and leaves the others alone, so the order's amount and
    // type do not follow a changed payload. An unknown order number still returns success and
    // shows only on the console.
    const BoxResult<bool> updated = m_store.patchOfflineOrder(localOrderNumber,
        [&](QVariantMap& map) { map.insert(OfflineOrder::KeyOrderPayload, payloadJson); });
    if (!updated)
        return updated.status();
    if (*updated)
        info(QStringLiteral("LocalOrderService: Updated order %1 payload").arg(localOrderNumber));
    else
        info(QStringLiteral("LocalOrderService: Order %1 not found for payload update")
                 .arg(localOrderNumber));
    return BoxStatus::success();
}

BoxStatus LocalOrderService::saveTokenNumber(const QString& localOrderNumber, const QString& token)
{
    // Touches the token of the stored order and not the token counters. An unknown order number
    // returns success here too, without a console line.
    const BoxResult<bool> updated = m_store.patchOfflineOrder(localOrderNumber,
        [&](QVariantMap& map) { map.insert(OfflineOrder::KeyTokenNumber, token); });
    if (!updated)
        return updated.status();
    if (*updated)
        info(QStringLiteral("LocalOrderService: Token %1 saved for order %2")
                 .arg(token, localOrderNumber));
    return BoxStatus::success();
}

BoxStatus LocalOrderService::updateOfflineOrderWithKots(const QString& localOrderNumber,
    const QString& kotNumbersJson, const QString& itemKotMappingJson)
{
    // All four keys change in a single patch, so a record is not marked as fired without its
    // numbers and mapping. Both JSON texts are stored as given, without parsing. A second call
    // replaces them and moves the fired time forward.
    const BoxResult<bool> updated
        = m_store.patchOfflineOrder(localOrderNumber, [&](QVariantMap& map) {
              map.insert(OfflineOrder::KeyKotNumbers, kotNumbersJson);
              map.insert(OfflineOrder::KeyItemKotMapping, itemKotMappingJson);
              map.insert(OfflineOrder::KeyKotFired, 1);
              map.insert(OfflineOrder::KeyKotFiredAt, OrderClock::isoNow());
          });
    if (!updated)
        return updated.status();
    if (*updated)
        info(QStringLiteral("LocalOrderService: Updated order %1 with KOT data")
                 .arg(localOrderNumber));
    else
        info(QStringLiteral("LocalOrderService: Order %1 not found for KOT update")
                 .arg(localOrderNumber));
    return BoxStatus::success();
}
