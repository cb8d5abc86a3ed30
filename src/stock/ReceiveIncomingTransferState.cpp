/*
 * Holds one incoming transfer while staff check its quantities and then receive or reject it.
 * load() fetches the transfer and fills the editable texts, setQuantityText() changes them, and
 * payload() turns them back into numbers for submit(). Texts and items are paired by index alone,
 * so the list must keep the transfer's item order. The display methods work from the loaded
 * transfer and have a neutral answer without one. submit() and reject() share one busy flag, so
 * only one of them runs at a time.
 */
#include "ReceiveIncomingTransferState.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "IncomingTransfersController.h"
#include "JsonKinds.h"
#include "ReceiveStockIssueState.h"
#include "ServiceRegistry.h"
#include "StockReceivingFormat.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QVariantMap>

namespace {
QVariantMap transferSummaryRow(const QString& glyph, const QString& label, const QString& value)
{
    return { { QStringLiteral("glyph"), glyph }, { QStringLiteral("label"), label },
        { QStringLiteral("value"), value } };
}
} // namespace

// An api handed in wins over the registered one. Nothing is fetched yet: the id is only read from
// the route argument, and load() does the rest.
ReceiveIncomingTransferState::ReceiveIncomingTransferState(IncomingTransfersController* controller,
    const QVariant& routeArgument, ApiService* api, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_api(api ? api : registry().find<ApiService>())
    , m_routeId(ReceiveStockIssueState::idFrom(routeArgument))
{
}

// Signals only a real change, as the other setters here do, so setting the same value again does
// not wake any bindings.
void ReceiveIncomingTransferState::setLoading(bool value)
{
    if (m_loading == value)
        return;
    m_loading = value;
    emit loadingChanged();
}

void ReceiveIncomingTransferState::setSubmitting(bool value)
{
    if (m_submitting == value)
        return;
    m_submitting = value;
    emit submittingChanged();
}

void ReceiveIncomingTransferState::setNotesText(const QString& text)
{
    if (m_notesText == text)
        return;
    m_notesText = text;
    emit notesTextChanged();
}

QCoro::Task<> ReceiveIncomingTransferState::load()
{
    // The object may be deleted while the answer is awaited, so this pointer is tested before any
    // member is used again.
    QPointer<ReceiveIncomingTransferState> self(this);
    setLoading(true);
    std::optional<IncomingTransfer> transfer;
    // Without an id or an api no request is made and no notice appears; the method goes straight
    // on to the state without a transfer.
    if (m_routeId && m_api) {
        auto task = m_api->getIncomingTransferDetail(*m_routeId);
        const QVariantMap answer = co_await std::move(task);
        if (!self)
            co_return;
        if (answer.value(QStringLiteral("success")).toBool()) {
            QString problem;
            transfer = JsonKinds::attempt<IncomingTransfer>(
                [&] {
                    const QJsonValue data = QJsonValue::fromVariant(answer.value(QStringLiteral("data")));
                    // Data that is not an object counts as a reading failure, like a bad field
                    // inside it: transfer stays empty and the reason lands in problem for the log.
                    if (!data.isObject())
                        JsonKinds::fail(QStringLiteral("data"), QStringLiteral("a map"), data);
                    return IncomingTransfer::fromJson(data.toObject());
                },
                &problem);
            // An answer that is no transfer: the error state, not a spinner for ever.
            if (!transfer)
                qWarning().noquote() << QStringLiteral("[ReceiveTransfer] unreadable transfer %1: %2")
                                            .arg(*m_routeId)
                                            .arg(problem);
        } else {
            const QVariant message = answer.value(QStringLiteral("message"));
            // A missing message and a JSON null both fall back to "Failed to load".
            AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"),
                message.isNull() || !message.isValid() ? QStringLiteral("Failed to load") : message.toString(),
                IncomingTransfersController::kNoticeMs);
        }
    }
    // Assigned on failure too, so a failed reload drops the transfer shown before. The old
    // quantity texts then remain, but payload() does not read them without a transfer.
    m_transfer = transfer;
    if (m_transfer) {
        m_quantityTexts.clear();
        // One text per item in item order, starting from the received quantity the back office
        // sent. Any edits made before a reload are replaced.
        for (const IncomingTransferItem& item : m_transfer->items)
            m_quantityTexts << StockReceivingFormat::quantity(item.receivedQuantity);
        emit quantityTextsChanged();
        setNotesText(m_transfer->notes.value_or(QString()));
    }
    // Sent after the texts are filled, so whoever reacts finds items and texts of the same
    // transfer. It is also sent when there is no transfer, and loading ends last.
    emit transferChanged();
    setLoading(false);
}

// Returns the filtered text so that the input field can show what was kept. A row outside the list
// is filtered but not stored, and no signal is sent if the stored text stays the same, even when
// characters were removed from the typed one.
QString ReceiveIncomingTransferState::setQuantityText(int row, const QString& typed)
{
    const QString kept = StockReceivingFormat::filterQuantity(typed);
    if (row >= 0 && row < m_quantityTexts.size() && m_quantityTexts.at(row) != kept) {
        m_quantityTexts[row] = kept;
        emit quantityTextsChanged();
    }
    return kept;
}

QVariantMap ReceiveIncomingTransferState::payload() const
{
    QVariantList items;
    if (m_transfer) {
        for (qsizetype i = 0; i < m_transfer->items.size(); ++i) {
            const IncomingTransferItem& item = m_transfer->items.at(i);
            // A missing or unreadable text gives no number, and the loaded quantity is sent in its
            // place: with 12 loaded, 12 goes out.
            const std::optional<double> typed = i < m_quantityTexts.size()
                ? StockReceivingFormat::parseQuantity(m_quantityTexts.at(i))
                : std::nullopt;
            // Unmatched items are sent as well, marked "skipped", so the list always has one entry
            // per item of the transfer.
            QVariantMap entry { { QStringLiteral("id"), item.id },
                { QStringLiteral("received_quantity"), typed.value_or(item.receivedQuantity) },
                { QStringLiteral("match_status"),
                    item.isMatched() ? QStringLiteral("matched") : QStringLiteral("skipped") } };
            // The matched ids are added only when set; otherwise the key is left out rather than
            // sent as null.
            if (item.matchedInventoryId)
                entry.insert(QStringLiteral("matched_inventory_id"), *item.matchedInventoryId);
            if (item.matchedRawMaterialId)
                entry.insert(QStringLiteral("matched_raw_material_id"), *item.matchedRawMaterialId);
            items << entry;
        }
    }
    // What the back office takes for a receipt: the branch and the lines.
    return { { QStringLiteral("branch_id"), StoreInfoManager::branchId() }, { QStringLiteral("items"), items } };
}

// The busy flag is set before the request, so a second tap while the first is under way does
// nothing. The payload is built at the call, and quantities edited afterwards do not reach this
// request.
QCoro::Task<> ReceiveIncomingTransferState::submit()
{
    QPointer<ReceiveIncomingTransferState> self(this);
    if (!m_transfer || !m_controller || m_submitting)
        co_return;
    setSubmitting(true);
    auto task = m_controller->receiveTransfer(m_transfer->id, payload());
    const bool received = co_await std::move(task);
    if (!self)
        co_return;
    // On failure the screen is not asked to close and the texts stay, so staff can try again. The
    // flag is cleared after the signal, so a slot connected to closeRequested must not delete this
    // object on the spot.
    if (received)
        emit closeRequested();
    setSubmitting(false);
}

// Follows the same steps as submit(), but sends no quantities. The reason is only trimmed, so an
// empty one is sent too.
QCoro::Task<> ReceiveIncomingTransferState::reject(QString reason)
{
    QPointer<ReceiveIncomingTransferState> self(this);
    if (!m_transfer || !m_controller || m_submitting)
        co_return;
    setSubmitting(true);
    auto task = m_controller->rejectTransfer(m_transfer->id, reason.trimmed());
    const bool rejected = co_await std::move(task);
    if (!self)
        co_return;
    if (rejected)
        emit closeRequested();
    setSubmitting(false);
}

// The external dispatch id only decides whether there is anything to download; the request itself
// uses the transfer's own id.
void ReceiveIncomingTransferState::viewDc()
{
    if (m_transfer && m_transfer->externalDispatchId && m_controller)
        m_controller->downloadDc(m_transfer->id, m_transfer->challanName());
}

QString ReceiveIncomingTransferState::title() const
{
    if (!m_transfer)
        return QStringLiteral("Incoming Transfer");
    // Transfer 42 reads "Receive Transfer — #42" while it can be received, and "Transfer #42"
    // otherwise.
    return (m_transfer->canReceive() ? QStringLiteral("Receive Transfer \u2014 #") : QStringLiteral("Transfer #"))
        + QString::number(m_transfer->id);
}

// Apart from "From", each row appears only if the transfer carries that value, so the number of
// rows varies.
QVariantList ReceiveIncomingTransferState::summaryRows() const
{
    QVariantList out;
    if (!m_transfer)
        return out;
    const IncomingTransfer& t = *m_transfer;
    out << transferSummaryRow(QStringLiteral("\u2302"), QStringLiteral("From"), t.sourceShopName);
    if (t.branch)
        out << transferSummaryRow(QStringLiteral("\u2691"), QStringLiteral("To"), t.branch->name);
    if (t.referenceNumber)
        out << transferSummaryRow(QStringLiteral("#"), QStringLiteral("Ref"), *t.referenceNumber);
    if (t.dispatchDate)
        out << transferSummaryRow(
            QStringLiteral("\u25A6"), QStringLiteral("Date"), StockReceivingFormat::date(t.dispatchDate, false));
    if (t.totalValue)
        out << transferSummaryRow(
            AppConfig::currencySymbol(), QStringLiteral("Value"), AppConfig::moneyText(*t.totalValue));
    return out;
}

QString ReceiveIncomingTransferState::badge() const
{
    return m_transfer ? StockReceivingFormat::transferBadge(m_transfer->status).label : QString();
}

// Grey stands in until a transfer is loaded, while badge() gives an empty text then.
QString ReceiveIncomingTransferState::tone() const
{
    return m_transfer ? StockReceivingFormat::transferBadge(m_transfer->status).tone : QStringLiteral("grey");
}

QString ReceiveIncomingTransferState::notice() const
{
    if (!m_transfer)
        return QString();
    if (m_transfer->status == QLatin1String("received"))
        return QStringLiteral("This transfer has already been received.");
    if (m_transfer->status == QLatin1String("rejected"))
        return QStringLiteral("This transfer has been rejected.");
    // Reached for every other status, a pending one included, so the caller has to decide when a
    // notice is shown at all.
    return QStringLiteral("Only pending transfers can be received.");
}

// Shows quantities as loaded, not as typed; the edited texts are kept apart in m_quantityTexts
// under the same index.
QVariantList ReceiveIncomingTransferState::rows() const
{
    QVariantList out;
    if (!m_transfer)
        return out;
    for (const IncomingTransferItem& item : m_transfer->items) {
        // The blank belongs to the suffix, so 5 with kg gives "5 kg" and an item without a unit
        // gives a bare "5".
        const QString unitSuffix = item.unit.isEmpty() ? QString() : QLatin1Char(' ') + item.unit;
        const QString match = item.isMatched() ? item.matchedItemName.value_or(QStringLiteral("Matched"))
                                               : QStringLiteral("Unmatched \u2014 skip");
        out << QVariantMap { { QStringLiteral("name"), item.itemName }, { QStringLiteral("unit"), item.unit },
            { QStringLiteral("dispatched"), StockReceivingFormat::quantity(item.quantity) + unitSuffix },
            { QStringLiteral("received"), StockReceivingFormat::quantity(item.receivedQuantity) + unitSuffix },
            { QStringLiteral("matchText"), match }, { QStringLiteral("matched"), item.isMatched() },
            { QStringLiteral("matchColumn"), item.isMatched() ? QStringLiteral("Matched") : QStringLiteral("Skipped") } };
    }
    return out;
}
