/*
 * Holds a working copy of a bill's returnable lines as a flat list model, lets the view change the
 * ticks, quantities and reasons by row number, and works out the count and credit from those
 * lines. Each change goes through a row check, edits the line in place and ends in changed(),
 * which tells the view to read the row again and, where the footer may be affected, its texts as
 * well. Nothing is cached: count, credit and the confirm state are computed from the lines at
 * every read. confirm() only signals; the ticked lines are fetched with selected().
 */
#include "ReturnItemSheetController.h"

#include "AppConfig.h"
#include "ReturnCodes.h"

#include <algorithm>

// Lines that cannot be returned are left out, so a row number is a position in this sheet, not in
// the bill: of lines A, B and C with B not returnable, C is row 1.
ReturnItemSheetController::ReturnItemSheetController(
    const QString& serialNo, const QList<ReturnOrderItem>& billLines, bool exchange, QObject* parent)
    : QAbstractListModel(parent)
    , m_serialNo(serialNo)
    , m_exchange(exchange)
{
    // Copies: the bill's own lines stay as looked up, so every opening
    // starts with nothing ticked.
    for (const ReturnOrderItem& line : billLines)
        if (line.canReturn)
            m_lines << line.fresh();
}

int ReturnItemSheetController::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent must report zero rows.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant ReturnItemSheetController::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const ReturnOrderItem& line = m_lines.at(index.row());
    switch (role) {
    case NameRole:
        return line.itemName;
    case DetailRole:
        return detailText(line);
    case SelectedRole:
        return line.selected;
    case QuantityRole:
        return line.selectedQty;
    case CanDecreaseRole:
        // The same limits as in decrease() and increase(); keep them in step, or a button looks
        // enabled and does nothing.
        return line.selectedQty >= 2;
    case CanIncreaseRole:
        return line.selectedQty < line.returnableQty;
    case ReasonIndexRole:
        // indexOf() gives -1 for a code that is not in the list; max() turns that into 0, so the
        // view shows the first reason instead of no choice.
        return std::max(0, int(ReturnCodes::reasonCodes().indexOf(line.reason)));
    case DefectiveRole:
        return line.isDefective;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReturnItemSheetController::roleNames() const
{
    return { { NameRole, "name" }, { DetailRole, "detail" }, { SelectedRole, "selected" },
        { QuantityRole, "quantity" }, { CanDecreaseRole, "canDecrease" },
        { CanIncreaseRole, "canIncrease" }, { ReasonIndexRole, "reasonIndex" },
        { DefectiveRole, "defective" } };
}

QString ReturnItemSheetController::title() const
{
    return (m_exchange ? QStringLiteral("Exchange") : QStringLiteral("Return")) + QStringLiteral(" — ")
        + m_serialNo;
}

QString ReturnItemSheetController::subtitle() const
{
    return QStringLiteral("Select items and quantities to ")
        + (m_exchange ? QStringLiteral("exchange") : QStringLiteral("return"));
}

QString ReturnItemSheetController::confirmText() const
{
    return m_exchange ? QStringLiteral("Load & Add Exchange Items") : QStringLiteral("Load into Cart");
}

QStringList ReturnItemSheetController::reasonLabels() const
{
    return ReturnCodes::reasonLabels();
}

int ReturnItemSheetController::selectedCount() const
{
    return int(std::count_if(m_lines.begin(), m_lines.end(), [](const ReturnOrderItem& l) { return l.selected; }));
}

QString ReturnItemSheetController::countText() const
{
    return QString::number(selectedCount()) + QStringLiteral(" item(s) selected");
}

double ReturnItemSheetController::total() const
{
    // Unticked lines add nothing, whatever quantity they keep: two ticked at 50.00 and one ticked
    // at 30.00 give 130.00.
    double sum = 0;
    for (const ReturnOrderItem& line : m_lines)
        if (line.selected)
            sum += line.worth();
    return sum;
}

QString ReturnItemSheetController::creditText() const
{
    return QStringLiteral("Credit: ") + AppConfig::moneyText(total());
}

QList<ReturnOrderItem> ReturnItemSheetController::selected() const
{
    QList<ReturnOrderItem> out;
    for (const ReturnOrderItem& line : m_lines)
        if (line.selected)
            out << line;
    return out;
}

QString ReturnItemSheetController::detailText(const ReturnOrderItem& line)
{
    QString text = QStringLiteral("Ordered: %1  •  %2 each").arg(line.quantity).arg(AppConfig::moneyText(line.unitPrice));
    // The last part appears only when something was returned before, so a first return shows just
    // the ordered quantity and the price.
    if (line.alreadyReturned > 0)
        text += QStringLiteral("  •  %1 prev returned").arg(line.alreadyReturned);
    return text;
}

void ReturnItemSheetController::changed(int row, bool footer)
{
    const QModelIndex at = index(row);
    // No role list is given, which tells views that every role of the row may have changed; one
    // quantity step can also flip canDecrease and canIncrease.
    emit dataChanged(at, at);
    if (footer)
        emit selectionChanged();
}

void ReturnItemSheetController::toggle(int row)
{
    if (row >= 0 && row < m_lines.size())
        setSelected(row, !m_lines.at(row).selected);
}

void ReturnItemSheetController::setSelected(int row, bool selected)
{
    // The range test must come first, since at() needs a valid row. An unchanged tick returns
    // early, so no signals are sent for it.
    if (row < 0 || row >= m_lines.size() || m_lines.at(row).selected == selected)
        return;
    // Unticking keeps the quantity and reason for a later tick.
    m_lines[row].selected = selected;
    changed(row, true);
}

void ReturnItemSheetController::increase(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    ReturnOrderItem& line = m_lines[row];
    // With a returnable quantity of 3 the count goes 1, 2, 3 and then stays there.
    if (line.selectedQty >= line.returnableQty)
        return;
    ++line.selectedQty;
    changed(row, true);
}

void ReturnItemSheetController::decrease(int row)
{
    if (row < 0 || row >= m_lines.size() || m_lines.at(row).selectedQty < 2)
        return;
    --m_lines[row].selectedQty;
    changed(row, true);
}

void ReturnItemSheetController::setReasonIndex(int row, int index)
{
    if (row < 0 || row >= m_lines.size())
        return;
    const QStringList& codes = ReturnCodes::reasonCodes();
    // An index outside the list becomes an empty code, which setReason() stores as "other".
    m_lines[row].setReason(index >= 0 && index < codes.size() ? codes.at(index) : QString());
    // A reason affects neither count nor credit, so the footer is not told.
    changed(row, false);
}

void ReturnItemSheetController::confirm()
{
    // Checked here too, because the view can call this whatever state its button is in.
    if (canConfirm())
        emit confirmed();
}
