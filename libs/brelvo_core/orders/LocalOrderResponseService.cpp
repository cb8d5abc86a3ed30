/*
 * Draws offline tokens and assembles the order answer from the caller's payload, all on one
 * process-wide state without a lock. loadCounters should run before the first draw, since a draw
 * looks only at memory and not at the box. drawOfflineToken advances memory and returns the box
 * entry that records it; generateOfflineTokenNumber writes that entry itself, while other callers
 * can put it in their own transaction. generateOrderResponse checks the payload before it draws,
 * so a refused payload uses up no token.
 */
#include "LocalOrderResponseService.h"

#include "DatabaseService.h"
#include "OrderClock.h"
#include "OrderRandom.h"
#include "VariantRead.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>

#include <cmath>

namespace {

const QString Random = QStringLiteral("random");
const QString Sequence = QStringLiteral("sequence");
const QString ModeKey = QStringLiteral("token_mode");

// Width of the number block of one terminal: terminal 1 has 1 to 500, terminal 2 has 501 to 1000.
// Terminals running with different values here would hand out overlapping numbers.
constexpr int TokensPerTerminal = 500;
constexpr int RandomTries = 40;
// Times 1000 this gives 9e15, far below the qint64 limit of about 9.2e18, so the counter key of an
// accepted branch cannot overflow.
constexpr qint64 MaxBranchId = 9'000'000'000'000;

// A counter is valid only together with the date under the same key in lastResetDate. Whoever sets
// one must set the other, or yesterday's count would pass for today's.
struct TokenState {
    QString mode = Sequence;
    QHash<qint64, qint64> counters; // counter key -> tokens handed out on its day
    QHash<qint64, QString> lastResetDate; // counter key -> "yyyyMMdd"
    QSet<QString> randomTokens; // handed out on randomDay in this run
    QString randomDay;
    // Turns null by itself when the service is destroyed; countersBox then takes its other path
    // instead of following a dead pointer.
    QPointer<DatabaseService> database;
};

// Built on the first call. C++ guards that construction against races, but not the reads and
// writes that follow.
TokenState& state()
{
    static TokenState s;
    return s;
}

// Looks the box up on each call and keeps no pointer to it, so a service given to setDatabase
// later takes effect at once.
BoxResult<Box*> countersBox()
{
    if (state().database)
        return state().database->openBox(LocalOrderResponseService::CountersBox);
    // Every database service works on the one process store.
    static DatabaseService fallback;
    return fallback.openBox(LocalOrderResponseService::CountersBox);
}

// Draws and loadCounters both take the day from here and compare it as text, so a changed format
// would make stored counters of the same day look old.
QString counterDay()
{
    return OrderClock::today(QStringLiteral("yyyyMMdd"));
}

// The shape that loadCounters reads back. Key 3002 with counter 7 is stored under "3002" as
// counter 7 plus its day. Because the day travels with the count, old entries need no clean-up at
// midnight.
std::pair<QString, QVariantMap> counterEntry(qint64 key, qint64 counter, const QString& day)
{
    return { QString::number(key),
        QVariantMap {
            { QStringLiteral("counter"), counter }, { QStringLiteral("lastResetDate"), day } } };
}

QString randomToken(int length)
{
    // The first digit is drawn from 1 upwards, so a token has no leading zero and keeps its length
    // when read as a number.
    QString token = QString::number(1 + OrderRandom::bounded(9));
    for (int i = 1; i < length; ++i)
        token += QString::number(OrderRandom::bounded(10));
    return token;
}

QVariant textOrNull(const QVariant& value)
{
    return VariantRead::present(value) ? QVariant(value.toString()) : QVariant::fromValue(nullptr);
}

// Only the first value is checked. The fallback is returned as found and is invalid when its key
// is missing too, so callers must cope with that.
QVariant firstPresent(const QVariantMap& payload, const QString& key, const QString& fallbackKey)
{
    const QVariant value = payload.value(key);
    return VariantRead::present(value) ? value : payload.value(fallbackKey);
}

// The payment status of the answer: the payload's own status (code or word),
// "paid" when it gives none.
QString paymentStatusText(const QVariant& status)
{
    static const QHash<qint64, QString> byCode { { 5, QStringLiteral("paid") },
        { 10, QStringLiteral("unpaid") }, { 15, QStringLiteral("refunded") },
        { 20, QStringLiteral("partial") } };
    // Codes are tried before words. A number outside the table, such as 7, falls through; as it is
    // not text, its word stays empty and the last line answers.
    if (const auto code = VariantRead::integer(VariantRead::lenientNumber(status));
        code && byCode.contains(*code))
        return byCode.value(*code);
    const QString word
        = status.typeId() == QMetaType::QString ? status.toString().trimmed().toLower() : QString();
    if (word == QLatin1String("unpaid") || word == QLatin1String("due"))
        return QStringLiteral("unpaid");
    if (word == QLatin1String("partial") || word == QLatin1String("partially paid"))
        return QStringLiteral("partial");
    if (word == QLatin1String("refunded"))
        return QStringLiteral("refunded");
    return QStringLiteral("paid");
}

// Keeps "no list" apart from "empty list": the text "[]" gives an empty list and is accepted,
// while the text "{}" or a missing key gives nullopt.
std::optional<QVariantList> itemsOf(const QVariant& items)
{
    if (items.typeId() == QMetaType::QVariantList || items.typeId() == QMetaType::QStringList)
        return items.toList();
    if (items.typeId() == QMetaType::QJsonArray)
        return items.toJsonArray().toVariantList();
    if (items.typeId() == QMetaType::QString) {
        const QJsonDocument document = QJsonDocument::fromJson(items.toString().toUtf8());
        if (document.isArray())
            return document.array().toVariantList();
    }
    return std::nullopt;
}

}

void LocalOrderResponseService::setDatabase(DatabaseService* database)
{
    state().database = database;
}

void LocalOrderResponseService::resetState()
{
    // Put aside because assigning a fresh TokenState also clears the pointer. The box is not
    // touched, so loadCounters can bring today's counters back afterwards.
    QPointer<DatabaseService> database = state().database;
    state() = TokenState {};
    state().database = database;
}

QString LocalOrderResponseService::tokenMode()
{
    return state().mode;
}

// Merges into memory without clearing it first: keys found in the box with today's date replace
// the values in memory, other keys stay as they are.
void LocalOrderResponseService::loadCounters()
{
    const BoxResult<Box*> box = countersBox();
    if (!box) {
        qInfo().noquote() << QStringLiteral(
            "LocalOrderResponseService: Could not load token counters: %1")
                                 .arg(box.error);
        return;
    }
    const QString day = counterDay();
    const QVariant mode = (*box)->get(ModeKey);
    // Only "random" needs handling, as the state starts in sequence mode. Any other stored value
    // leaves the mode in memory unchanged.
    if (mode.typeId() == QMetaType::QVariantMap
        && mode.toMap().value(QStringLiteral("mode")).toString() == Random)
        state().mode = Random;
    int loaded = 0;
    for (const auto& [key, value] : (*box)->entries()) {
        bool isNumber = false;
        const qint64 counterKey = key.toString().toLongLong(&isNumber);
        // The mode lives in the same box under a key that is no number, so it is passed over here
        // together with entries that are not maps.
        if (!isNumber || value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = value.toMap();
        // An entry of another day stays in the box; the next sequence draw for its key starts
        // again at 1, and writing that draw replaces it.
        if (entry.value(QStringLiteral("lastResetDate")).toString() != day)
            continue;
        state().counters.insert(
            counterKey, VariantRead::integer(entry.value(QStringLiteral("counter"))).value_or(0));
        state().lastResetDate.insert(counterKey, day);
        ++loaded;
    }
    qInfo().noquote() << QStringLiteral(
        "LocalOrderResponseService: Loaded %1 token counter(s) for today (mode: %2)")
                             .arg(loaded)
                             .arg(state().mode);
}

void LocalOrderResponseService::configureTokenMode(const QString& mode)
{
    // The comparison is exact, so "Random" with a capital letter selects sequence mode.
    const QString normalised = mode == Random ? Random : Sequence;
    if (normalised == state().mode)
        return;
    state().mode = normalised;
    // The mode stays in memory even when it cannot be written.
    if (const BoxResult<Box*> box = countersBox())
        (*box)->put(ModeKey, QVariantMap { { QStringLiteral("mode"), normalised } });
}

QString LocalOrderResponseService::generateOfflineTokenNumber(qint64 branchId, int terminalIndex)
{
    // Memory has already moved on when the write starts, so a failed write cannot make this run
    // repeat a sequence number. Random draws carry no counter and write nothing.
    const TokenDraw draw = drawOfflineToken(branchId, terminalIndex);
    // A failed write is lost; the next token's write carries the new total.
    if (draw.counter) {
        if (const BoxResult<Box*> box = countersBox())
            (*box)->put(draw.counter->first, draw.counter->second);
    }
    return draw.token;
}

LocalOrderResponseService::TokenDraw LocalOrderResponseService::drawOfflineToken(
    qint64 branchId, int terminalIndex)
{
    TokenState& s = state();
    const QString day = counterDay();
    if (s.mode == Random) {
        // The set covers one day only, so the first random draw of a new day may reuse yesterday's
        // tokens.
        if (s.randomDay != day) {
            s.randomTokens.clear();
            s.randomDay = day;
        }
        for (int attempt = 0; attempt < RandomTries; ++attempt) {
            // Attempts 0 to 11 use 4 digits, 12 to 21 use 5, and 22 to 39 use 6. Only 9,000
            // four-digit tokens exist, so the longer ones keep a busy day from running out of free
            // draws.
            const int length = attempt < 12 ? 4 : attempt < 22 ? 5 : 6;
            const QString token = randomToken(length);
            if (!s.randomTokens.contains(token)) {
                s.randomTokens.insert(token);
                return { token, std::nullopt };
            }
        }
    }
    // Reached in sequence mode, or when every random try was taken. Branch 3 with terminal 2 gives
    // 3002. Terminal indexes from 1 to 999 keep the keys of different branches apart.
    const qint64 key = branchId * 1000 + terminalIndex;
    // Checked on each draw, so a process that runs past midnight starts over without a reload. A
    // key not seen before has no date and starts at 0 in the same way.
    if (s.lastResetDate.value(key) != day) {
        s.counters.insert(key, 0);
        s.lastResetDate.insert(key, day);
    }
    const qint64 counter = s.counters.value(key) + 1;
    s.counters.insert(key, counter);
    // Only the position wraps; the counter goes on growing through the day. Counter 500 gives
    // position 500 and counter 501 gives 1, which for terminal 2 is token 501.
    const qint64 position = ((counter - 1) % TokensPerTerminal) + 1;
    return { QString::number(qint64(terminalIndex - 1) * TokensPerTerminal + position),
        counterEntry(key, counter, day) };
}

qint64 LocalOrderResponseService::generateMockId(const QString& localOrderNumber)
{
    // Keeping 45 bits after each step stops the multiplication from overflowing and holds the id
    // within 2^53, where a JSON number is still exact. For "AB": 65 * 31 + 66 = 2081, so the id is
    // -2082. The + 1 rules out 0.
    constexpr quint64 mask = (quint64(1) << 45) - 1;
    quint64 h = 0;
    for (const QChar c : localOrderNumber)
        h = (h * 31 + c.unicode()) & mask;
    return -qint64(h + 1);
}

BoxResult<OfflineOrderResponse> LocalOrderResponseService::generateOrderResponse(
    const QString& localOrderNumber, const QVariantMap& payload, std::optional<int> terminalIndex,
    const Options& options)
{
    using Result = BoxResult<OfflineOrderResponse>;
    const std::optional<QVariantList> items = itemsOf(payload.value(QStringLiteral("items")));
    if (!items)
        return Result::failure(
            QStringLiteral("type error: \"items\" is neither a list nor JSON text of one"));

    QString token;
    // A token handed in skips the branch checks as well, since no counter key is needed.
    if (options.existingToken) {
        token = *options.existingToken;
    } else {
        const QVariant branch = payload.value(QStringLiteral("branch_id"));
        // Without a branch the order counts for branch 1, and without a terminal for terminal 1,
        // so both missing use key 1001.
        qint64 branchId = 1;
        if (VariantRead::present(branch)) {
            if (!VariantRead::isNumber(branch))
                return Result::failure(QStringLiteral("type error: \"branch_id\" is not a number"));
            // The counter key is branch * 1000 + terminal; refuse what cannot form one.
            const std::optional<qint64> whole = VariantRead::integer(branch);
            if (!whole || *whole > MaxBranchId || *whole < -MaxBranchId)
                return Result::failure(QStringLiteral("type error: \"branch_id\" is out of range"));
            branchId = *whole;
        }
        token = generateOfflineTokenNumber(branchId, terminalIndex.value_or(1));
    }

    auto number
        = [&](const QString& key) { return VariantRead::lenientNumber(payload.value(key)); };
    // "total_tax" wins over "tax", and the one result goes out under both keys so that they cannot
    // differ.
    const QVariant tax = VariantRead::lenientNumber(
        firstPresent(payload, QStringLiteral("total_tax"), QStringLiteral("tax")));
    const QVariant method = firstPresent(
        payload, QStringLiteral("payment_method"), QStringLiteral("pos_payment_method"));
    const QString now = OrderClock::isoNow();
    const QVariant null = QVariant::fromValue(nullptr);
    // Depends on kotNumber alone: a caller that passes only kotNumbers or a mapping still gets
    // "pending" and false.
    const bool fired = options.kotNumber.has_value();
    // A missing key becomes an explicit null, so the answer has the same keys whatever the payload
    // left out. Values that are there keep their type.
    auto given = [&](const QString& key) {
        const QVariant value = payload.value(key);
        return value.isValid() ? value : null;
    };

    OfflineOrderResponse r;
    r.append(QStringLiteral("id"), generateMockId(localOrderNumber));
    r.append(QStringLiteral("order_serial_no"), localOrderNumber);
    r.append(QStringLiteral("order_type"), given(QStringLiteral("order_type")));
    r.append(
        QStringLiteral("table_number"), textOrNull(payload.value(QStringLiteral("table_number"))));
    r.append(QStringLiteral("table_id"), null);
    r.append(QStringLiteral("customer_name"),
        textOrNull(payload.value(QStringLiteral("customer_name"))));
    r.append(QStringLiteral("customer_phone"),
        textOrNull(payload.value(QStringLiteral("customer_phone"))));
    r.append(QStringLiteral("customer_id"), null);
    r.append(QStringLiteral("items"), *items);
    r.append(QStringLiteral("subtotal"), number(QStringLiteral("subtotal")));
    r.append(QStringLiteral("tax"), tax);
    r.append(QStringLiteral("total_tax"), tax);
    r.append(QStringLiteral("discount"), number(QStringLiteral("discount")));
    r.append(
        QStringLiteral("total_offer_discount"), number(QStringLiteral("total_offer_discount")));
    r.append(QStringLiteral("total_amount"),
        VariantRead::lenientNumber(
            firstPresent(payload, QStringLiteral("total"), QStringLiteral("total_amount"))));
    r.append(QStringLiteral("payment_method"),
        VariantRead::present(method) ? method.toString() : QStringLiteral("unknown"));
    r.append(QStringLiteral("payment_status"),
        paymentStatusText(payload.value(QStringLiteral("payment_status"))));
    r.append(QStringLiteral("status"), QStringLiteral("pending"));
    r.append(QStringLiteral("is_offline"), true);
    r.append(QStringLiteral("created_at"), now);
    r.append(QStringLiteral("updated_at"), now);
    r.append(QStringLiteral("branch_id"), given(QStringLiteral("branch_id")));
    r.append(QStringLiteral("user_id"), given(QStringLiteral("user_id")));
    r.append(QStringLiteral("notes"), given(QStringLiteral("notes")));
    // Without a ticket the order number fills this key, so it does not show whether anything was
    // fired; "kot_fired" does.
    r.append(QStringLiteral("kot_number"), options.kotNumber.value_or(localOrderNumber));
    r.append(
        QStringLiteral("kot_numbers"), options.kotNumbers ? QVariant(*options.kotNumbers) : null);
    QVariant mapping = null;
    // An empty mapping gives an empty map, no mapping gives null. Line ids become text because
    // QVariantMap has text keys.
    if (options.itemKotMapping) {
        QVariantMap byItem;
        for (auto it = options.itemKotMapping->cbegin(); it != options.itemKotMapping->cend(); ++it)
            byItem.insert(QString::number(it.key()), it.value());
        mapping = byItem;
    }
    r.append(QStringLiteral("item_kot_mapping"), mapping);
    r.append(QStringLiteral("kitchen_status"),
        fired ? QStringLiteral("fired") : QStringLiteral("pending"));
    r.append(QStringLiteral("kot_fired"), fired);
    r.append(QStringLiteral("token"), token);
    r.append(QStringLiteral("token_number"), token);
    // The three delivery keys are left out entirely for other order types. The match is exact and
    // case-sensitive.
    if (payload.value(QStringLiteral("order_type")).toString() == QLatin1String("delivery")) {
        r.append(QStringLiteral("delivery_address"), given(QStringLiteral("delivery_address")));
        r.append(QStringLiteral("delivery_phone"), given(QStringLiteral("delivery_phone")));
        const QVariant charges = payload.value(QStringLiteral("delivery_charges"));
        r.append(QStringLiteral("delivery_charges"),
            VariantRead::present(charges) ? charges : QVariant(0));
    }
    r.append(QStringLiteral("message"), OfflineMessage);
    r.append(QStringLiteral("success"), true);
    return r;
}
