/*
 * Holds a branch's production plans, offers them to the interface as rows and carries its actions
 * to the back office. A fetch replaces the whole list, while a status change, an execution or a
 * print count alters one held plan through _updatePlan; both ways emit plansChanged, after which
 * planRows builds the rows anew from the plans and the ids being printed. The calls are
 * coroutines, and the controller may be destroyed while one waits, so those that use it afterwards
 * hold a QPointer and test it first. The interface's actions start them without waiting for the
 * end.
 */
#include "ProductionPlanController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "JsonKinds.h"
#include "ProductionPlanTexts.h"
#include "VariantRead.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <exception>

namespace {
constexpr qint64 kNoticeMs = 4000;

// Only a real boolean true counts: a missing key, the number 1 or the text "true" is treated as a
// refusal.
bool succeeded(const QVariantMap& answer)
{
    const QVariant v = answer.value(QStringLiteral("success"));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// A message that is not text counts as none, so callers can fall back on wording of their own
// through value_or.
std::optional<QString> messageOf(const QVariantMap& answer)
{
    const QVariant v = answer.value(QStringLiteral("message"));
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

// Rethrows the exception to learn its type, so the pointer must not be null; callers pass
// std::current_exception() from inside a catch block.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The plan list of a list answer's "data": the inner "data" of a map, or
// the list itself.
QJsonArray planListOf(const QVariant& data)
{
    const QJsonValue value = QJsonValue::fromVariant(data);
    if (value.isObject())
        return JsonKinds::list(value.toObject(), QStringLiteral("data")).value_or(QJsonArray());
    if (value.isArray())
        return value.toArray();
    // Any other value, an absent one included, counts as an empty list, not as an error.
    return {};
}

// Missing results and a missing list both count 0, so the answer of an execution has both counts
// even when the back office sent none.
int listLength(const std::optional<QJsonObject>& results, const char* key)
{
    if (!results)
        return 0;
    return int(JsonKinds::list(*results, QLatin1String(key)).value_or(QJsonArray()).size());
}

// Uses the same keys as a back office answer, so that succeeded and messageOf can read the result
// of executeAndComplete too.
QVariantMap failure(const QString& message)
{
    return { { QStringLiteral("success"), false }, { QStringLiteral("message"), message } };
}

// Turns a plan into the finished texts and colours of one card, so the interface needs no rules of
// its own. Absent optional texts become empty strings.
QVariantMap rowOf(const ProductionPlan& plan, bool printing)
{
    using namespace ProductionPlanTexts;
    QVariantList items;
    for (const ProductionPlanItem& item : plan.items) {
        // Raw material is the starting value, and the branches below replace tag and colour for
        // the other two kinds. A new Kind would show as raw material until it gets a branch here.
        QString tag = QStringLiteral("Raw Material");
        QColor tagColour(0x4C, 0xAF, 0x50);
        if (item.kind() == ProductionPlanItem::Kind::Recipe) {
            tag = QStringLiteral("Recipe");
            tagColour = QColor(0x21, 0x96, 0xF3);
        } else if (item.kind() == ProductionPlanItem::Kind::ProductionItem) {
            tag = QStringLiteral("Prod Item");
            tagColour = QColor(0x9C, 0x27, 0xB0);
        }
        items << QVariantMap { { QStringLiteral("tag"), tag }, { QStringLiteral("tagColour"), tagColour },
            { QStringLiteral("name"), item.displayName() },
            { QStringLiteral("quantity"), formatQty(item.quantity) } };
    }
    QVariantList next;
    // The statuses on offer depend on the current one, so they are worked out again each time the
    // rows are built.
    for (const NextStatus& s : nextStatuses(plan.status))
        next << QVariantMap { { QStringLiteral("status"), s.status }, { QStringLiteral("label"), s.label },
            { QStringLiteral("icon"), s.icon }, { QStringLiteral("colour"), statusColour(s.status) } };
    return {
        { QStringLiteral("id"), plan.id },
        { QStringLiteral("name"), plan.name },
        { QStringLiteral("description"), plan.description.value_or(QString()) },
        { QStringLiteral("dateText"), formatDate(plan.plannedDate) },
        { QStringLiteral("itemCountText"), itemCount(int(plan.items.size())) },
        { QStringLiteral("itemCount"), int(plan.items.size()) },
        { QStringLiteral("assignee"), plan.assigneeName.value_or(QString()) },
        { QStringLiteral("status"), plan.status },
        { QStringLiteral("statusLabel"), statusLabel(plan.status) },
        { QStringLiteral("statusColour"), statusColour(plan.status) },
        { QStringLiteral("nextStatuses"), next },
        { QStringLiteral("printable"), !plan.isCompleted() && !plan.isCancelled() },
        { QStringLiteral("printing"), printing },
        { QStringLiteral("items"), items },
    };
}
}

ProductionPlanController::ProductionPlanController(ApiService* api, std::function<qint64()> branchId,
    ProductionPlanTicket::Peers ticketPeers, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_branchId(std::move(branchId))
    , m_ticket(this, std::move(ticketPeers))
{
}

ProductionPlanController::~ProductionPlanController() = default;

void ProductionPlanController::onInit()
{
    fetchPlans(); // runs on
}

// Loads the list for the current branch and filter. With no branch it returns before touching
// anything, so the old list and the old error stay as they are.
QCoro::Task<> ProductionPlanController::fetchPlans()
{
    const qint64 branch = m_branchId ? m_branchId() : 0;
    if (branch == 0)
        co_return;
    // Must be taken before the wait: afterwards it is the only way to tell whether the controller
    // still exists.
    QPointer<ProductionPlanController> self(this);
    setLoading(true);
    setErrorMessage(QString());
    try {
        // Throwing here sends a missing client through the same catch as a failed call, so the
        // user sees an error and the loading flag is cleared.
        if (!m_api)
            throw std::runtime_error("ApiService is not registered");
        std::optional<QString> status;
        // "all" is the interface's own value and is not sent; an empty status asks for plans
        // without a filter.
        if (m_statusFilter != QLatin1String("all"))
            status = m_statusFilter;
        const QVariantMap answer = co_await m_api->getProductionPlans(branch, status);
        if (!self)
            co_return;
        if (succeeded(answer)) {
            QList<ProductionPlan> plans;
            for (const QJsonValue& row : planListOf(answer.value(QStringLiteral("data")))) {
                // An unreadable row throws, so every earlier row is already in the list and its
                // size equals the index of this one: a bad third row is reported as data[2].
                if (!row.isObject())
                    JsonKinds::fail(QStringLiteral("data[%1]").arg(plans.size()), QStringLiteral("a map"), row);
                plans << ProductionPlan::fromJson(row.toObject());
            }
            // Runs only after every row was read, so a bad row leaves the plans shown before in
            // place.
            setPlans(std::move(plans));
        } else {
            setErrorMessage(messageOf(answer).value_or(QStringLiteral("Failed to load plans")));
        }
    } catch (...) {
        const QString text = errorText(std::current_exception());
        qWarning().noquote() << QStringLiteral("[ProdPlan] list: ") + text;
        // The log line above needs no controller, but the members below do, so the test stands
        // between the two.
        if (!self)
            co_return;
        // The kind of failure is recognised by its text alone; if the wording of those errors
        // changes, the user gets the general message instead of the offline one.
        const bool offline = text.contains(QLatin1String("SocketException"))
            || text.contains(QLatin1String("Connection refused"));
        setErrorMessage(offline ? QStringLiteral("Internet Connection Required")
                                : QStringLiteral("Failed to load plans. Please try again."));
    }
    // Reached after success, refusal and error alike, so the loading flag does not stay set while
    // the controller lives.
    setLoading(false);
}

// Returns the plan without putting it into the held list. A missing client, a refusal and an
// unreadable answer all come back as nullopt, and only the log tells them apart. No member is used
// after the wait, hence no QPointer.
QCoro::Task<std::optional<ProductionPlan>> ProductionPlanController::fetchPlanDetail(qint64 id)
{
    qInfo().noquote() << QStringLiteral("[ProductionPlan] detail of plan %1").arg(id);
    if (!m_api)
        co_return std::nullopt;
    try {
        const QVariantMap answer = co_await m_api->getProductionPlanDetail(id);
        const QJsonValue data = QJsonValue::fromVariant(answer.value(QStringLiteral("data")));
        // toObject gives an empty object for data of another kind, so the log then shows {}; the
        // check further down is what rejects such data.
        qInfo().noquote() << QStringLiteral("[ProductionPlan] success=%1 data=%2")
                                 .arg(succeeded(answer) ? QStringLiteral("true") : QStringLiteral("false"),
                                     QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact)));
        if (!succeeded(answer)) {
            qInfo().noquote() << QStringLiteral("[ProductionPlan] failed: ") + messageOf(answer).value_or(QString());
            co_return std::nullopt;
        }
        if (!data.isObject())
            JsonKinds::fail(QStringLiteral("data"), QStringLiteral("a map"), data);
        const ProductionPlan plan = ProductionPlan::fromJson(data.toObject());
        qInfo().noquote() << QStringLiteral("[ProductionPlan] plan %1 with %2 items").arg(plan.id).arg(plan.items.size());
        // Missing ids are logged as 0. The texts go in last and in a single arg call, so a name
        // that contains something like %8 is not filled in by a later one.
        for (const ProductionPlanItem& item : plan.items)
            qInfo().noquote() << QStringLiteral("[ProductionPlan] item %1 recipe=%2 inventory=%3 production=%4 "
                                                "names=%5/%6/%7 shown as %8")
                                     .arg(item.id)
                                     .arg(item.recipeId.value_or(0))
                                     .arg(item.inventoryItemId.value_or(0))
                                     .arg(item.productionItemId.value_or(0))
                                     .arg(item.recipeName.value_or(QString()), item.inventoryItemName.value_or(QString()),
                                         item.productionItemName.value_or(QString()), item.displayName());
        co_return plan;
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[ProductionPlan] error: ") + errorText(std::current_exception());
        co_return std::nullopt;
    }
}

// Changes the held plan only after the back office has accepted, so a refusal needs no undoing.
// The status is taken by value because the coroutine still needs it after the wait, when a
// caller's string may be gone.
QCoro::Task<bool> ProductionPlanController::updateStatus(qint64 id, QString status)
{
    if (!m_api)
        co_return false;
    QPointer<ProductionPlanController> self(this);
    const QVariantMap answer = co_await m_api->updateProductionPlanStatus(id, status);
    qInfo().noquote() << QStringLiteral("[ProdPlan] status answer success=%1 message=%2")
                             .arg(succeeded(answer) ? QStringLiteral("true") : QStringLiteral("false"),
                                 messageOf(answer).value_or(QString()));
    if (!succeeded(answer))
        co_return false;
    // The result does not depend on this: true means the back office accepted, even if the
    // controller has gone and there is no list left to update.
    if (self)
        _updatePlan(id, [&status](const ProductionPlan& p) { return p.copyWith(std::nullopt, status); });
    co_return true;
}

QCoro::Task<bool> ProductionPlanController::markInProgress(qint64 id)
{
    auto change = updateStatus(id, QStringLiteral("in_progress"));
    co_return co_await std::move(change);
}

// Has the back office produce the plan's items. The answer has "success" and, on failure,
// "message", or else the counts "successful" and "failed". Errors from the call or from reading
// the answer become a failure too, so callers test only the map.
QCoro::Task<QVariantMap> ProductionPlanController::executeAndComplete(qint64 id)
{
    const qint64 branch = m_branchId ? m_branchId() : 0;
    if (branch == 0)
        co_return failure(QStringLiteral("No branch configured"));
    if (!m_api)
        co_return failure(QStringLiteral("ApiService is not registered"));
    QPointer<ProductionPlanController> self(this);
    try {
        const QVariantMap answer = co_await m_api->executeAllProductionPlanItems(id, branch);
        if (!succeeded(answer))
            co_return failure(messageOf(answer).value_or(QStringLiteral("Execution failed")));
        const QJsonObject data = QJsonValue::fromVariant(answer.value(QStringLiteral("data"))).toObject();
        // When the answer includes the plan, it replaces the held one whole, lines and status
        // included. Without it the card stays as it was until the next fetch.
        if (const auto planJson = JsonKinds::object(data, QStringLiteral("plan"))) {
            const ProductionPlan updated = ProductionPlan::fromJson(*planJson);
            if (self)
                _updatePlan(id, [&updated](const ProductionPlan&) { return updated; });
        }
        const std::optional<QJsonObject> results = JsonKinds::object(data, QStringLiteral("results"));
        // "success" is true even if some items failed; callers must look at the "failed" count to
        // tell a full run from a partial one.
        QVariantMap out { { QStringLiteral("success"), true },
            { QStringLiteral("successful"), listLength(results, "successful") },
            { QStringLiteral("failed"), listLength(results, "failed") } };
        if (results)
            out.insert(QStringLiteral("results"), results->toVariantMap());
        co_return out;
    } catch (...) {
        const QString text = errorText(std::current_exception());
        qWarning().noquote() << QStringLiteral("[ProdPlan] execute: ") + text;
        co_return failure(text);
    }
}

// Counts at once and reports afterwards, so the card does not wait for the network. With 2 prints
// held, the card shows 3 and 3 is returned; if the back office then answers 5, the card changes to
// 5 but the returned number is still 3. A plan not in the list counts from 0 and returns 1.
QCoro::Task<int> ProductionPlanController::incrementKotPrintCount(qint64 id)
{
    const int count = plan(id).value_or(ProductionPlan {}).kotPrintCount + 1;
    _updatePlan(id, [count](const ProductionPlan& p) { return p.copyWith(count); });
    if (!m_api)
        co_return count;
    QPointer<ProductionPlanController> self(this);
    const QVariantMap answer = co_await m_api->recordProductionKotPrint(id);
    if (const std::optional<int> fromServer = serverKotPrintCount(answer); self && fromServer)
        _updatePlan(id, [n = *fromServer](const ProductionPlan& p) { return p.copyWith(n); });
    co_return count;
}

// Gives nothing when the answer is a refusal or the count is no number, and the count raised
// locally then stands. A count sent as text is ignored.
std::optional<int> ProductionPlanController::serverKotPrintCount(const QVariantMap& answer)
{
    const QVariant server = answer.value(QStringLiteral("kot_print_count"));
    const bool isNumber = server.typeId() == QMetaType::Double || server.typeId() == QMetaType::LongLong
        || server.typeId() == QMetaType::Int;
    if (!succeeded(answer) || !isNumber)
        return std::nullopt;
    // Held within an int: a count beyond it must not overflow the conversion.
    return VariantRead::clampedInt(server.toDouble());
}

// Returns a copy, so a caller can keep it across a wait while a fetch replaces the list.
std::optional<ProductionPlan> ProductionPlanController::plan(qint64 id) const
{
    for (const ProductionPlan& p : m_plans)
        if (p.id == id)
            return p;
    return std::nullopt;
}

// The printing flag comes from m_printing and not from the plan, so any change to that set must
// emit plansChanged as well.
QVariantList ProductionPlanController::planRows() const
{
    QVariantList rows;
    for (const ProductionPlan& p : m_plans)
        rows << rowOf(p, m_printing.contains(p.id));
    return rows;
}

void ProductionPlanController::refresh()
{
    fetchPlans(); // runs on
}

// Choosing the filter already set emits no signal but still loads again. The filter must be stored
// before the fetch starts, because fetchPlans reads it from the member.
void ProductionPlanController::selectFilter(const QString& status)
{
    if (m_statusFilter != status) {
        m_statusFilter = status;
        emit statusFilterChanged();
    }
    fetchPlans(); // runs on
}

void ProductionPlanController::chooseStatus(qint64 id, const QString& status)
{
    // Completing is more than a change of status: it runs the plan's items through
    // executeAndComplete. The other statuses are only set.
    if (status == QLatin1String("completed"))
        completePlan(id); // runs on
    else
        updateStatus(id, status); // runs on; a refusal leaves the card as it was
}

QCoro::Task<> ProductionPlanController::completePlan(qint64 id)
{
    AppSnackbar::instance().showSolid(QStringLiteral("info"), QStringLiteral("Executing Plan"),
        QStringLiteral("Producing all pending items and updating inventory..."), 3000);
    QPointer<ProductionPlanController> self(this);
    auto execution = executeAndComplete(id);
    const QVariantMap result = co_await std::move(execution);
    // If the controller was destroyed during the execution, no result is announced.
    if (!self)
        co_return;
    if (!succeeded(result)) {
        AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("Execution Failed"),
            messageOf(result).value_or(QStringLiteral("Could not execute plan items")), kNoticeMs);
        co_return;
    }
    const int produced = result.value(QStringLiteral("successful")).toInt();
    const int failed = result.value(QStringLiteral("failed")).toInt();
    // The failed count decides between the notices: 4 produced and 0 failed shows "Plan
    // Completed", 3 produced and 1 failed shows "Partially Completed".
    AppSnackbar::instance().showSolid(failed == 0 ? QStringLiteral("success") : QStringLiteral("orange"),
        failed == 0 ? QStringLiteral("Plan Completed") : QStringLiteral("Partially Completed"),
        ProductionPlanTexts::producedMessage(produced, failed), kNoticeMs);
}

void ProductionPlanController::printKot(qint64 id)
{
    // Prints a copy of the card as it is now. An id no longer in the list, or one already
    // printing, is ignored without a notice.
    const std::optional<ProductionPlan> card = plan(id);
    if (!card || m_printing.contains(id))
        return;
    printPlan(*card); // runs on
}

QCoro::Task<> ProductionPlanController::printPlan(ProductionPlan card)
{
    // Taken before the card is moved into the ticket below, since the id is still needed after the
    // wait to clear the mark.
    const qint64 id = card.id;
    if (m_printing.contains(id))
        co_return;
    // One print of a plan at a time: two together would carry one copy number.
    m_printing.insert(id);
    // The plans themselves have not changed, but the rows include the printing flag and must be
    // built again; the emit at the end does the same for its removal.
    emit plansChanged();
    QPointer<ProductionPlanController> self(this);
    auto printing = m_ticket.printKot(std::move(card));
    co_await std::move(printing);
    if (!self)
        co_return;
    m_printing.remove(id);
    emit plansChanged();
}

// Replaces the first plan with this id by what change returns. An unknown id, for instance after a
// fetch with another filter, does nothing and emits nothing. The change runs before this returns,
// so callers may capture their locals by reference.
void ProductionPlanController::_updatePlan(
    qint64 id, const std::function<ProductionPlan(const ProductionPlan&)>& change)
{
    for (ProductionPlan& p : m_plans) {
        if (p.id == id) {
            p = change(p);
            emit plansChanged();
            // Leaves the loop right after the signal: a slot could replace m_plans, and going on
            // would then use iterators that are no longer valid.
            return;
        }
    }
}

// Emits even when the new list equals the old one, since the plans are not compared.
void ProductionPlanController::setPlans(QList<ProductionPlan> plans)
{
    m_plans = std::move(plans);
    emit plansChanged();
}

void ProductionPlanController::setErrorMessage(const QString& text)
{
    // No signal for an unchanged text: clearing an error that is already empty at the start of a
    // fetch causes no update.
    if (m_errorMessage == text)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

void ProductionPlanController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}
