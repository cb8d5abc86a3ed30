/*
 * Runs a return or exchange from the bill lookup to the recorded refund. The lookup fills a
 * summary, the item sheet picks lines from it, and the picked lines go into the cart, from which
 * submit later builds the request. The bill those lines belong to is kept in memory and in the
 * preferences, so that lines restored with the cart after a restart still know their bill.
 * Submitting goes through the money act recorder, which ties the same return to the same key
 * across retries. reset drops all of this and makes a lookup still on its way count for nothing.
 */
#include "ReturnController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppLogger.h"
#include "AppSnackbar.h"
#include "CartController.h"
#include "ClientOrderKey.h"
#include "DatabaseService.h"
#include "MoneyAct.h"
#include "MoneyActRecorder.h"
#include "MoneyLedger.h"
#include "Preferences.h"
#include "ReturnCodes.h"
#include "ReturnItemSheetController.h"
#include "ServiceRegistry.h"
#include "StoredCartKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <cmath>

namespace {
const QString kReturnTag = QStringLiteral("[ReturnController] ");
const QString kReturnNotFound = QStringLiteral("Order not found. Check the bill number and try again.");
const QString kReturnUnknown = QStringLiteral("—");
}

ReturnController::ReturnController(ApiService* api, CartController* cart, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_cart(cart)
{
    // A return's key and bill belong to the cart's return lines: they leave
    // with them.
    StoredCartKeys::add(ReturnKeysPreference);
    StoredCartKeys::add(ReturnBillPreference);
    // Started again: the return lines the cart brings back are of this bill.
    const QJsonObject kept = Preferences::instance().getObject(ReturnBillPreference);
    // A missing record or member reads as 0, so a positive id is the sign that a bill was kept.
    if (const qint64 id = kept.value(QLatin1String("order_id")).toInteger(); id > 0) {
        m_bill = LinesBill { id, kept.value(QLatin1String("order_serial_no")).toString() };
        m_orderReason = kept.value(QLatin1String("return_reason")).toString();
        m_orderNotes = kept.value(QLatin1String("notes")).toString();
    }
}

ReturnController::~ReturnController() = default;

void ReturnController::setRefundMethod(const QString& method)
{
    // An unchanged choice sends no signal.
    if (method == m_refundMethod)
        return;
    m_refundMethod = method;
    emit choicesChanged();
}

void ReturnController::setLoading(bool loading, const QString& error)
{
    // The flag and the error change together under one signal, so the view does not see a finished
    // lookup with the error of an earlier one.
    m_loading = loading;
    m_lookupError = error;
    emit lookupChanged();
}

void ReturnController::reset()
{
    // A lookup in flight compares this counter after its wait and drops its answer when the number
    // has moved on.
    ++m_resets;
    m_summary.reset();
    setLoading(false, QString());
    m_orderReason.clear();
    m_orderNotes.clear();
    setRefundMethod(QStringLiteral("cash"));
    // The signal is sent when there was a result to take away, not on every reset.
    if (m_lastResult) {
        m_lastResult.reset();
        emit resultChanged();
    }
    if (m_cart)
        m_cart->clearReturnItems();
    // The bill goes after the lines it describes have been cleared from the cart.
    forgetBill();
}

std::optional<ReturnController::LinesBill> ReturnController::linesBill() const
{
    // The kept bill comes first because it was stored with the lines; the summary may be empty
    // after a restart, or come from a later lookup.
    if (m_bill)
        return m_bill;
    if (m_summary)
        return LinesBill { m_summary->id, m_summary->orderSerialNo };
    return std::nullopt;
}

void ReturnController::keepBill(const LinesBill& bill)
{
    m_bill = bill;
    // The reason and notes are stored with the bill because they are part of the request: if they
    // were lost in a restart, the same return would get another act name.
    const QJsonObject kept { { QStringLiteral("order_id"), bill.id }, { QStringLiteral("order_serial_no"), bill.serialNo },
        { QStringLiteral("return_reason"), m_orderReason }, { QStringLiteral("notes"), m_orderNotes } };
    Preferences& preferences = Preferences::instance();
    // submit calls this again for a bill already kept, so an equal record is not written twice. If
    // the write fails, the bill still holds in memory for this run.
    if (preferences.getObject(ReturnBillPreference) == kept)
        return;
    if (!preferences.setValue(ReturnBillPreference, kept))
        qWarning().noquote() << kReturnTag + QStringLiteral("Could not keep the bill of the return lines: ")
                + preferences.lastError();
}

void ReturnController::forgetBill()
{
    m_bill.reset();
    Preferences& preferences = Preferences::instance();
    // Removal is tried just when the record exists, so a warning here means that the store really
    // failed to drop it.
    if (preferences.contains(ReturnBillPreference) && !preferences.remove(ReturnBillPreference))
        qWarning().noquote() << kReturnTag + QStringLiteral("Could not drop the bill of the return lines: ")
                + preferences.lastError();
}

void ReturnController::reportUnreadable(const QString& error)
{
    qWarning().noquote() << kReturnTag + error;
    AppLogger::logError(error, {}, QStringLiteral("ReturnController"));
}

QCoro::Task<bool> ReturnController::lookupOrder(QString billNumber)
{
    QPointer<ReturnController> self(this);
    // Noted before the wait, to tell afterwards whether reset ran in between.
    const quint64 resets = m_resets;
    // The old summary goes at once, so a failed lookup cannot leave the previous bill's items
    // behind.
    m_summary.reset();
    setLoading(true, QString());
    if (!m_api) {
        setLoading(false, QStringLiteral("Network error: no back-office client"));
        co_return false;
    }
    const ApiResponse answer = co_await m_api->lookupOrderForReturn(billNumber.trimmed());
    // After a reset the loading flag and error are left alone: reset has already cleared them, and
    // a newer lookup may have set them since.
    if (!self || resets != m_resets)
        co_return false;
    if (answer.success && answer.data && answer.data->isObject()) {
        QString error;
        std::optional<ReturnOrderSummary> summary = ReturnOrderSummary::fromJson(answer.data->toObject(), &error);
        setLoading(false, QString());
        if (!summary) {
            // Not shown: the cashier sees the dialog as it was.
            reportUnreadable(error);
            co_return false;
        }
        m_summary = std::move(summary);
        co_return true;
    }
    // The server's own message is preferred, with the general text for an answer that carries
    // none. A successful answer without an object as its data also ends here.
    setLoading(false, answer.message.isEmpty() ? kReturnNotFound : answer.message);
    co_return false;
}

void ReturnController::confirmReturnSelection(const QList<ReturnOrderItem>& lines)
{
    QList<QJsonObject> records;
    for (const ReturnOrderItem& line : lines)
        records << line.selectionRecord();
    // On disk before the lines: a restart never finds lines without it.
    if (m_summary)
        keepBill({ m_summary->id, m_summary->orderSerialNo });
    if (m_cart)
        m_cart->loadReturnItems(records);
}

// Sends the cart's return lines as one request and waits for its outcome. True means that the back
// office recorded the return; false covers nothing to send, a failure and an unknown outcome
// alike, which are told apart by the notices shown.
QCoro::Task<bool> ReturnController::submit(QString returnType)
{
    if (m_submitting) {
        // A second press while the first is on its way would refund twice.
        qInfo().noquote() << kReturnTag + QStringLiteral("A return is already being submitted");
        co_return false;
    }
    QVariantList items;
    if (m_cart) {
        // Sale lines in the same cart are passed over. A return line without a reason goes out as
        // "other", and the fraction of a quantity is cut off.
        for (const CartItem& line : m_cart->items()) {
            if (!line.isReturn)
                continue;
            items << QVariantMap { { QStringLiteral("order_item_id"), line.returnOrderItemId.value_or(0) },
                { QStringLiteral("quantity"), qint64(std::trunc(line.quantity)) },
                { QStringLiteral("return_reason"), line.returnReason.value_or(QStringLiteral("other")) },
                { QStringLiteral("is_defective"), line.isDefectiveReturn } };
        }
    }
    if (items.isEmpty() || !m_api)
        co_return false;
    // Kept again before sending, because the reason or notes may have changed since the lines were
    // picked.
    const std::optional<LinesBill> bill = linesBill();
    if (bill)
        keepBill(*bill);

    // Empty text is sent as JSON null instead of an empty string.
    const auto orNull = [](const QString& text) {
        return text.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(text);
    };
    // An exchange is refunded as store credit whatever method is chosen. The body has no key yet,
    // since its text is used below to recognise the same return again.
    QVariantMap body { { QStringLiteral("order_id"), bill ? bill->id : qint64(0) },
        { QStringLiteral("return_type"), returnType }, { QStringLiteral("return_reason"), orNull(m_orderReason) },
        { QStringLiteral("refund_method"),
            returnType == QLatin1String("exchange") ? QStringLiteral("store_credit") : m_refundMethod },
        { QStringLiteral("notes"), orNull(m_orderNotes) }, { QStringLiteral("items"), items } };

    // The same lines of the same bill are the same return: a retry after an
    // answer that never came, or could not be read, carries the same key.
    const QString actName
        = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(body)).toJson(QJsonDocument::Compact));
    const std::function<DatabaseService*()> store = [] { return ServiceRegistry::instance().find<DatabaseService>(); };
    MoneyActRequest request;
    request.kind = QStringLiteral("return");
    // Object members are written in sorted order, so equal content gives equal text and the same
    // digest. Another quantity, reason, note or refund method makes it another act.
    request.act = QStringLiteral("return|") + MoneyAct::digest(actName);
    request.orderId = bill ? bill->id : 0;
    // A key the previous build kept for this return is still its key.
    request.makeKey = [actName] {
        // The name is captured by value, so the function does not depend on this method's locals.
        return MoneyAct::storedKey(Preferences::instance(), ReturnKeysPreference, actName).value_or(newClientOrderKey());
    };
    ApiResponse answer;
    // The body and client pointer are copied, but the answer is captured by reference: it lives in
    // this coroutine's frame, which lasts while the recording is awaited, and is read after it.
    request.send = [api = m_api, body, &answer](MoneyActEntry act) -> QCoro::Task<QVariantMap> {
        QVariantMap sent = body;
        // The key goes into the copy that is sent and leaves the text used for the digest
        // unchanged. It comes from the recorded act, so a repeated act sends the key it was
        // recorded with.
        sent.insert(QStringLiteral("client_return_key"), act.key);
        answer = co_await api->processReturn(sent);
        co_return MoneyActRecorder::resultOf(answer);
    };
    QPointer<ReturnController> self(this);
    // The lines leave the stored cart before the key: a restart in between
    // must not find them without their key and send them again as new.
    request.beforeTaken = [self] {
        if (self && self->m_cart) {
            self->m_cart->clearReturnItems();
            self->m_cart->saveCartToStorage();
        }
    };
    // Set before the first wait, so a press during the request meets the check at the top.
    m_submitting = true;
    emit submittingChanged();
    // The submit rests until the cashier sees where the return stands.
    const auto done = qScopeGuard([self] {
        // Runs at whichever co_return ends the method, and goes through the guarded pointer
        // because the controller may have gone during a wait.
        if (self) {
            self->m_submitting = false;
            emit self->submittingChanged();
        }
    });
    auto recording = MoneyActRecorder(store).record(std::move(request));
    const MoneyActEnd end = co_await std::move(recording);
    // The key in the preferences is dropped once the ledger holds the act's key; until then it may
    // be the one stored copy. This uses locals alone, so it may run before the check that the
    // controller still exists.
    if (MoneyLedger(store()).find(end.act.key))
        MoneyAct::dropStoredKey(Preferences::instance(), ReturnKeysPreference, actName);
    if (!self)
        co_return false;
    const MoneyOutcome outcome = end.outcome;
    if (outcome == MoneyOutcome::Unconfirmed) {
        AppSnackbar::instance().showSolid(QStringLiteral("warning"), QStringLiteral("Not confirmed"),
            QStringLiteral("The return may have been recorded. The bill is looked up again before any retry."),
            kErrorNoticeMs);
        // The lookup is awaited here, so the submitting flag stays set and no second submit can
        // start until the bill has been read again.
        if (bill)
            co_await lookupOrder(bill->serialNo);
        co_return false;
    }
    // The kept bill is not forgotten on a failure, so it is still there for another attempt.
    if (outcome != MoneyOutcome::Done) {
        AppSnackbar::instance().showSolid(
            QStringLiteral("error"), QStringLiteral("Error"), answer.message, kErrorNoticeMs);
        co_return false;
    }
    // The back office recorded it: even an answer lacking members must take
    // the lines out of the cart, or the next press would refund them again.
    QString error;
    // A missing or odd payload becomes an empty object, so the result is still parsed and the
    // problem logged while the return counts as done.
    const QJsonObject data = answer.data && answer.data->isObject() ? answer.data->toObject() : QJsonObject();
    m_lastResult = SaleReturnResult::fromJson(data, &error);
    if (!error.isEmpty())
        reportUnreadable(error);
    emit resultChanged();
    // Forgotten after success alone: the return is recorded, and the bill must not be attached to
    // lines picked later.
    forgetBill();
    co_return true;
}

// ---------------------------------------------------------------- the flow

void ReturnController::openLookup(bool exchange)
{
    // The sheet closes before reset clears the data it was made from. The mode is set after reset,
    // which leaves it alone, and the view hears of the new state once both are in place.
    closeSheet();
    reset();
    m_exchange = exchange;
    m_lookupOpen = true;
    emit flowChanged();
}

void ReturnController::closeLookup()
{
    if (!m_lookupOpen)
        return;
    m_lookupOpen = false;
    emit flowChanged();
}

void ReturnController::lookUp(const QString& billNumber)
{
    // A blank number or a press during a running lookup is ignored, so two answers do not compete
    // for the summary.
    if (billNumber.trimmed().isEmpty() || m_loading)
        return;
    runLookup(billNumber);
}

QCoro::Task<bool> ReturnController::runLookup(QString billNumber)
{
    QPointer<ReturnController> self(this);
    const bool found = co_await lookupOrder(billNumber);
    // When the cashier closed the dialog during the wait, the found bill stays in the summary but
    // no sheet opens over whatever is shown now.
    if (!self || !found || !m_lookupOpen)
        co_return found;
    m_lookupOpen = false;
    openSheet();
    co_return true;
}

// Needs a filled summary, which it reads without a check; runLookup calls it after a successful
// lookup.
void ReturnController::openSheet()
{
    // A sheet still there is deleted later, from the event loop, since the view may be using it at
    // this moment.
    if (m_sheet)
        m_sheet->deleteLater();
    m_sheet = new ReturnItemSheetController(m_summary->orderSerialNo, m_summary->items, m_exchange, this);
    connect(m_sheet, &ReturnItemSheetController::confirmed, this, &ReturnController::confirmSheet);
    emit flowChanged();
}

void ReturnController::closeSheet()
{
    if (!m_sheet)
        return;
    // The sheet's items let go of it first.
    ReturnItemSheetController* sheet = m_sheet;
    m_sheet = nullptr;
    emit flowChanged();
    // Deferred because confirmSheet gets here from the sheet's own signal, and deleting the sender
    // during its signal would crash.
    sheet->deleteLater();
}

void ReturnController::confirmSheet()
{
    if (!m_sheet)
        return;
    // The total and the selection are read before closeSheet, which sets m_sheet to null.
    const double total = m_sheet->total();
    confirmReturnSelection(m_sheet->selected());
    closeSheet();
    if (m_exchange) {
        AppSnackbar::instance().showSolid(QStringLiteral("teal"), QStringLiteral("Exchange items loaded"),
            QStringLiteral("Exchange credit of ") + AppConfig::moneyText(total)
                + QStringLiteral(" loaded into cart. Add new items and checkout."),
            kLoadedNoticeMs);
    } else {
        AppSnackbar::instance().showSolid(QStringLiteral("orange"), QStringLiteral("Return items loaded"),
            QStringLiteral("Return items loaded. Review in cart and confirm refund."), kLoadedNoticeMs);
    }
}

// ---------------------------------------------------------------- the result

QString ReturnController::resultNumberText() const
{
    // A dash stands in both for no result yet and for a result that lacks this member; the two
    // texts below do the same.
    return m_lastResult && m_lastResult->returnNumber ? *m_lastResult->returnNumber : kReturnUnknown;
}

QString ReturnController::resultAmountText() const
{
    return m_lastResult && m_lastResult->refundAmount ? AppConfig::moneyText(*m_lastResult->refundAmount) : kReturnUnknown;
}

QString ReturnController::resultRefundViaText() const
{
    return m_lastResult && m_lastResult->refundMethod ? ReturnCodes::refundMethodLabel(*m_lastResult->refundMethod)
                                                      : kReturnUnknown;
}

void ReturnController::backToPos()
{
    // The navigation callbacks are optional; without one the button does nothing.
    if (m_navigation.backToPos)
        m_navigation.backToPos();
}

void ReturnController::newReturn()
{
    if (m_navigation.newReturn)
        m_navigation.newReturn();
}
