// The label rows: adding, editing and removing them, the product a row
// labels and what it fills in, and their saving.
#include "LabelPrintingController.h"

#include "LabelConsole.h"
#include "LabelPrintingText.h"
#include "Preferences.h"

#include <QJsonArray>

namespace labelprint {

// Keeps the list of label rows and passes each change through setRows, which swaps the list, tells
// the listeners and can save it. The edits work on a copy of m_rows and hand it over whole, so
// listeners get one signal per edit. Choosing a product writes the row at once, then a coroutine
// asks for the product's expiry date and batch number and fills them in later. Since indexes can
// shift during that wait, the answer finds its row again by uid.
std::optional<QDateTime> LabelPrintingController::parseExpiry(const QString& text)
{
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            at = day.startOfDay();
    }
    if (!at.isValid())
        return std::nullopt;
    return at;
}

void LabelPrintingController::setRows(QList<LabelPrintRow> rows, bool save)
{
    // The new list is in place before the signal goes out, so a slot that reads the rows sees the
    // new state; saving comes last.
    m_rows = std::move(rows);
    emit rowsChanged();
    if (save)
        _saveRows();
}

void LabelPrintingController::addRow()
{
    auto rows = m_rows;
    rows.append(LabelPrintRow::empty());
    setRows(rows);
}

void LabelPrintingController::updateRow(int index, const LabelPrintRow& row)
{
    // An index out of range is ignored, which lets callers pass on an index without checking it
    // first.
    if (index < 0 || index >= m_rows.size())
        return;
    auto rows = m_rows;
    rows[index] = row;
    setRows(rows);
}

void LabelPrintingController::deleteRow(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    auto rows = m_rows;
    rows.removeAt(index);
    setRows(rows);
}

void LabelPrintingController::clearAllRows()
{
    // One empty row stays, so the table still has a line to type in. Deleting the last row, by
    // contrast, leaves the list empty.
    setRows({ LabelPrintRow::empty() });
}

void LabelPrintingController::selectItemForRow(int index, const Product& product)
{
    if (index < 0 || index >= m_rows.size())
        return;
    LabelPrintRow::Changes changes;
    changes.selectedItem = product;
    changes.weightUnit = LabelPrintingService::displayUnitFor(product);
    changes.isWeightEnabled = isWeightEnabled(product);
    changes.clearPackQuantity = true;
    // The product and its unit are stored before the inventory is asked, so the row is usable even
    // if no answer comes.
    updateRow(index, m_rows.at(index).copyWith(changes));
    _autoFillInventoryData(index, product);
}

void LabelPrintingController::selectProductForRow(int index, const QString& productId)
{
    if (const ProductPtr product = productById(productId))
        selectItemForRow(index, *product);
}

// The product is taken by value because the coroutine outlives the call, and the caller's product
// may be gone by the time it resumes.
QCoro::Task<> LabelPrintingController::_autoFillInventoryData(int index, Product product)
{
    if (index < 0 || index >= m_rows.size())
        co_return;
    // Rows may be added, deleted or replaced while the back office thinks:
    // the answer belongs to this row only, wherever it is by then.
    const QString uid = m_rows.at(index).uid;
    QPointer<LabelPrintingController> self(this);
    auto asking = m_labelService.getInventoryData(product.id);
    const std::optional<QJsonObject> data = co_await std::move(asking);
    // The self check has to come before m_rows is touched: the controller may have been destroyed
    // during the wait.
    if (!self || !data)
        co_return;
    // If the row was at 2 and row 0 has been deleted meanwhile, the uid is now found at 1 and the
    // answer goes there.
    const int now = indexOfUid(uid);
    if (now < 0) {
        LabelConsole::line(QStringLiteral("Inventory data for a removed row dropped"));
        co_return;
    }
    LabelPrintRow::Changes changes;
    const QJsonValue expiry = data->value(QLatin1String("expiry_date"));
    // A missing or null date is normal and leaves the expiry alone. A value that is present but
    // unreadable, a JSON number for instance, drops the whole answer, batch number included.
    if (!expiry.isUndefined() && !expiry.isNull()) {
        const std::optional<QDateTime> at = parseExpiry(expiry.toString());
        if (!at) {
            LabelConsole::error(
                QStringLiteral("Error auto-filling inventory data: bad expiry date ")
                + expiry.toVariant().toString());
            co_return;
        }
        changes.expiryDate = at;
    }
    changes.batchNumber = valueText(data->value(QLatin1String("batch_number")));
    updateRow(now, m_rows.at(now).copyWith(changes));
}

void LabelPrintingController::updateBatchNumber(int index, const QString& text)
{
    if (index < 0 || index >= m_rows.size())
        return;
    LabelPrintRow row = m_rows.at(index);
    row.batchNumber = text;
    updateRow(index, row);
}

void LabelPrintingController::generateAutoBatch(int index)
{
    updateBatchNumber(index, LabelPrintingService::generateBatchNumber());
}

void LabelPrintingController::updatePackQuantity(int index, std::optional<int> value)
{
    if (index < 0 || index >= m_rows.size())
        return;
    LabelPrintRow row = m_rows.at(index);
    // Assigned as it comes, so nullopt empties the field.
    row.packQuantity = value;
    updateRow(index, row);
}

void LabelPrintingController::_saveRows()
{
    QJsonArray list;
    for (const LabelPrintRow& row : std::as_const(m_rows))
        list.append(row.toJson());
    // The whole list is written each time. A failed write is only logged, and the rows in memory
    // stay as they are.
    if (!m_rowStore->setValue(rowsKey, list))
        LabelConsole::error(QStringLiteral("Error saving label rows: ") + m_rowStore->lastError());
}

int LabelPrintingController::indexOfUid(const QString& uid) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).uid == uid)
            return i;
    return -1;
}

} // namespace labelprint
