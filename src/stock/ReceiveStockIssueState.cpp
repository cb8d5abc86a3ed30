/*
 * Carries one stock issue through loading, editing and receipt. load() asks the controller for the
 * issue, copies the controller's selected issue into m_issue and fills one quantity text per line.
 * setQuantityText() edits those texts, payload() pairs them with the lines by index, and submit()
 * sends the result and then reloads quietly. The display getters work from m_issue on each call,
 * so issueChanged is what refreshes them. Both coroutines keep a QPointer to the state, because it
 * can be destroyed while they are suspended.
 */
#include "ReceiveStockIssueState.h"

#include "StockIssuesController.h"
#include "StockReceivingFormat.h"

#include <QDebug>
#include <QVariantMap>

#include <cmath>

namespace {
const QString kNone = QStringLiteral("\u2014");

QVariantMap summaryRow(const QString& glyph, const QString& label, const QString& value)
{
    return { { QStringLiteral("glyph"), glyph }, { QStringLiteral("label"), label },
        { QStringLiteral("value"), value } };
}
} // namespace

ReceiveStockIssueState::ReceiveStockIssueState(
    StockIssuesController* controller, const QVariant& routeArgument, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_routeId(idFrom(routeArgument))
{
}

std::optional<qint64> ReceiveStockIssueState::idFrom(const QVariant& argument)
{
    // Goes by the stored type instead of converting, so the string "42" gives none although
    // QVariant could turn it into a number.
    switch (argument.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return argument.toLongLong();
    case QMetaType::Double: {
        // A number pushed from QML arrives as a double.
        const double d = argument.toDouble();
        // Whole doubles are exact up to 2^53, about 9.007e15, so below this bound the cast cannot
        // change the id: 42.0 gives 42, while 42.5, NaN and infinity give none.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9e15)
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

void ReceiveStockIssueState::setLoading(bool value)
{
    if (m_loading == value)
        return;
    m_loading = value;
    emit loadingChanged();
}

void ReceiveStockIssueState::setSubmitting(bool value)
{
    if (m_submitting == value)
        return;
    m_submitting = value;
    emit submittingChanged();
}

void ReceiveStockIssueState::setNotesText(const QString& text)
{
    // Staying silent on equal text ends the round trip when a bound field writes back what it was
    // just given.
    if (m_notesText == text)
        return;
    m_notesText = text;
    emit notesTextChanged();
}

QCoro::Task<> ReceiveStockIssueState::load(std::optional<qint64> id)
{
    QPointer<ReceiveStockIssueState> self(this);
    const bool quiet = id.has_value();
    // Held in the coroutine itself, so the catch block can still name the id if the state is
    // destroyed during the request.
    const std::optional<qint64> target = quiet ? id : m_routeId;
    // m_loading starts out true, so the very first load emits nothing here; a retry after a
    // finished load does.
    if (!quiet)
        setLoading(true);
    std::optional<StockIssue> issue;
    if (target && m_controller) {
        QPointer<StockIssuesController> controller = m_controller;
        try {
            auto task = controller->loadDetail(*target);
            co_await std::move(task);
        } catch (...) {
            // An answer that is no issue: the error state, not a spinner for ever.
            qWarning().noquote() << QStringLiteral("[ReceiveStockIssue] unreadable issue %1: %2")
                                        .arg(*target)
                                        .arg(StockReceivingErrors::currentText());
        }
        // Members may be touched again only if the state outlived the request.
        if (!self)
            co_return;
        // The controller can vanish during the wait as well; issue then stays empty, which is the
        // error state.
        if (controller)
            issue = controller->selectedIssue();
    }
    m_issue = issue;
    // A quiet reload leaves the texts alone, so their number can differ from the new issue's
    // lines. shortageText() and payload() check the index against both for that reason.
    if (m_issue && !quiet) {
        m_quantityTexts.clear();
        // Starts from the amount already received, else from the issued one: 10 issued with
        // nothing recorded starts at 10, with 8 recorded at 8.
        for (const StockIssueItem& item : m_issue->items)
            m_quantityTexts << StockReceivingFormat::quantity(item.receivedQuantity.value_or(item.quantity));
        emit quantityTextsChanged();
        setNotesText(m_issue->notes.value_or(QString()));
    }
    emit issueChanged();
    setLoading(false);
}

QString ReceiveStockIssueState::setQuantityText(int row, const QString& typed)
{
    const QString kept = StockReceivingFormat::filterQuantity(typed);
    // A row out of range changes nothing, yet the caller still gets the filtered text back to show
    // in its field.
    if (row >= 0 && row < m_quantityTexts.size() && m_quantityTexts.at(row) != kept) {
        m_quantityTexts[row] = kept;
        emit quantityTextsChanged();
    }
    return kept;
}

QString ReceiveStockIssueState::shortageText(int row) const
{
    if (!m_issue || row < 0 || row >= m_issue->items.size() || row >= m_quantityTexts.size())
        return QString();
    const double issued = m_issue->items.at(row).quantity;
    // Text that does not parse counts as the full issued amount and so shows no shortage. With 10
    // issued, typing 7.5 leaves 2.5, while typing 12 leaves -2 and gives an empty text.
    const double typed = StockReceivingFormat::parseQuantity(m_quantityTexts.at(row)).value_or(issued);
    const double shortage = issued - typed;
    // The margin keeps tiny remainders of floating-point subtraction from showing as a shortage.
    if (shortage > 0.001)
        return QLatin1Char('-') + StockReceivingFormat::quantity(shortage);
    return QString();
}

QVariantMap ReceiveStockIssueState::payload() const
{
    QVariantList items;
    if (m_issue) {
        for (qsizetype i = 0; i < m_issue->items.size(); ++i) {
            const StockIssueItem& item = m_issue->items.at(i);
            // A line whose text is absent or unreadable is sent as received in full, the same
            // reading shortageText() uses.
            const std::optional<double> typed = i < m_quantityTexts.size()
                ? StockReceivingFormat::parseQuantity(m_quantityTexts.at(i))
                : std::nullopt;
            items << QVariantMap { { QStringLiteral("id"), item.id },
                { QStringLiteral("received_quantity"), typed.value_or(item.quantity) } };
        }
    }
    return { { QStringLiteral("notes"), m_notesText.trimmed() }, { QStringLiteral("items"), items } };
}

QCoro::Task<> ReceiveStockIssueState::submit()
{
    QPointer<ReceiveStockIssueState> self(this);
    // m_submitting is set before the first suspension, so a second confirm() during the request
    // ends here instead of sending another receipt.
    if (!m_issue || !m_controller || m_submitting)
        co_return;
    const qint64 id = m_issue->id;
    setSubmitting(true);
    // The payload is built before the wait, so edits made while the request runs do not reach it.
    auto task = m_controller->receiveIssue(id, payload());
    const bool received = co_await std::move(task);
    if (!self)
        co_return;
    setSubmitting(false);
    // After a refusal the issue and the typed texts stay as they are for another attempt. After a
    // receipt the id makes the reload quiet, bringing the new status without the spinner.
    if (received) {
        auto reload = load(id);
        co_await std::move(reload);
    }
}

void ReceiveStockIssueState::viewDc()
{
    if (m_issue && m_issue->dcNumber && m_controller)
        m_controller->downloadDc(m_issue->id, *m_issue->dcNumber);
}

QString ReceiveStockIssueState::title() const
{
    if (!m_issue)
        return QStringLiteral("Stock Issue");
    return (m_issue->canReceive() ? QStringLiteral("Receive Stock \u2014 #") : QStringLiteral("Stock Issue #"))
        + QString::number(m_issue->id);
}

QVariantList ReceiveStockIssueState::summaryRows() const
{
    QVariantList out;
    if (!m_issue)
        return out;
    const StockIssue& i = *m_issue;
    out << summaryRow(QStringLiteral("\u2302"), QStringLiteral("From"), i.fromName());
    out << summaryRow(QStringLiteral("\u2691"), QStringLiteral("To"), i.toName());
    // Rows for optional values are left out when there is none, so the number of rows varies; From
    // and To are present for every loaded issue.
    if (i.dcNumber)
        out << summaryRow(QStringLiteral("\u2709"), QStringLiteral("DC No."), *i.dcNumber);
    if (i.referenceNumber)
        out << summaryRow(QStringLiteral("#"), QStringLiteral("Ref"), *i.referenceNumber);
    out << summaryRow(QStringLiteral("\u25A6"), QStringLiteral("Date"), StockReceivingFormat::date(i.date(), false));
    if (i.issuedBy)
        out << summaryRow(QStringLiteral("\u263A"), QStringLiteral("Issued By"), *i.issuedBy);
    if (i.receivedBy)
        out << summaryRow(QStringLiteral("\u2714"), QStringLiteral("Received By"), *i.receivedBy);
    return out;
}

QString ReceiveStockIssueState::badge() const
{
    return m_issue ? StockReceivingFormat::issueBadge(m_issue->status).label : QString();
}

QString ReceiveStockIssueState::tone() const
{
    return m_issue ? StockReceivingFormat::issueBadge(m_issue->status).tone : QStringLiteral("grey");
}

QString ReceiveStockIssueState::notice() const
{
    if (!m_issue)
        return QString();
    if (m_issue->status == QLatin1String("received"))
        return QStringLiteral("This stock issue has already been received.");
    // Statuses other than these two, "issued" included, reach the last sentence, so canReceive has
    // to decide whether the notice applies.
    if (m_issue->status == QLatin1String("cancelled"))
        return QStringLiteral("This stock issue has been cancelled.");
    return QStringLiteral("Only \"Issued\" stock can be received.");
}

QVariantList ReceiveStockIssueState::rows() const
{
    QVariantList out;
    if (!m_issue)
        return out;
    for (const StockIssueItem& item : m_issue->items) {
        const double discrepancy = item.discrepancyQuantity.value_or(0);
        // The two flags spare the view from comparing texts with the dash. A recorded receipt of 0
        // still counts as received, whereas a discrepancy of 0 or below shows the dash.
        out << QVariantMap { { QStringLiteral("name"), item.itemName }, { QStringLiteral("unit"), item.unit },
            { QStringLiteral("issued"), StockReceivingFormat::quantity(item.quantity) },
            { QStringLiteral("received"),
                item.receivedQuantity ? StockReceivingFormat::quantity(*item.receivedQuantity) : kNone },
            { QStringLiteral("hasReceived"), item.receivedQuantity.has_value() },
            { QStringLiteral("discrepancy"),
                discrepancy > 0 ? QLatin1Char('-') + StockReceivingFormat::quantity(discrepancy) : kNone },
            { QStringLiteral("hasDiscrepancy"), discrepancy > 0 } };
    }
    return out;
}
