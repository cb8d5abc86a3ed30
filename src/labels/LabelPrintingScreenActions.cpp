// What the label printing screen reads and types: the printer status line,
// the sizes and the cells' text, parsed the forgiving way the table needs.

#include "AppConfig.h"
#include "Clock.h"
#include "LabelPreviewValues.h"
#include "LabelPrinterStore.h"
#include "LabelPrintingController.h"

#include <QRegularExpression>

namespace labelprint {

// Turns what is typed in the table into row values and gives the screen its texts and preview
// data. The cell setters check the index and the text, then store a changed copy of the row
// through updateRow, which signals the change. They treat bad text differently: a weight or pack
// quantity keeps its old value, while a quantity falls back to 1. The reading side builds maps and
// strings from the controller's state, with the same previewLabelData that supplies a sample when
// no product is chosen.
void LabelPrintingController::setRowWeightText(int index, const QString& text)
{
    if (index < 0 || index >= m_rows.size())
        return;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return;
    LabelPrintRow row = m_rows.at(index);
    row.weight = value;
    updateRow(index, row);
}

void LabelPrintingController::setRowQuantityText(int index, const QString& text)
{
    if (index < 0 || index >= m_rows.size())
        return;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    LabelPrintRow row = m_rows.at(index);
    // Text that is no whole number, such as "" or "2.5", becomes 1. A typed 0 is a number and is
    // kept.
    row.quantity = ok ? value : 1;
    updateRow(index, row);
}

void LabelPrintingController::setRowPackQuantityText(int index, const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    // Emptying the cell clears the pack quantity, whereas other text that does not fit, such as
    // "12345" or "1a", changes nothing.
    if (text.isEmpty()) {
        updatePackQuantity(index, std::nullopt);
        return;
    }
    if (digits.match(text).hasMatch())
        updatePackQuantity(index, text.toInt());
}

void LabelPrintingController::setRowExpiry(int index, const QDateTime& expiry)
{
    // An invalid date is ignored, so an expiry cannot be cleared this way.
    if (index < 0 || index >= m_rows.size() || !expiry.isValid())
        return;
    LabelPrintRow row = m_rows.at(index);
    row.expiryDate = expiry;
    updateRow(index, row);
}

// Dates for picking an expiry: from now to 3650 days on, starting at the row's own date or else 30
// days ahead. A bad index simply gets the default start.
QVariantMap LabelPrintingController::expiryRange(int index) const
{
    const QDateTime now = Clock::instance().now();
    QDateTime initial = now.addDays(30);
    if (index >= 0 && index < m_rows.size() && m_rows.at(index).expiryDate)
        initial = *m_rows.at(index).expiryDate;
    return { { QStringLiteral("first"), now }, { QStringLiteral("last"), now.addDays(3650) },
        { QStringLiteral("initial"), initial } };
}

void LabelPrintingController::print()
{
    // Keeps a second press from starting another run while labels are still printing. The task is
    // not awaited; it reports through notices.
    if (!m_isPrinting)
        printAllLabels();
}

void LabelPrintingController::openPdf()
{
    openPdfPreview();
}

QString LabelPrintingController::printerStatus() const
{
    if (usesDriver()) {
        if (!m_directPrintSupported)
            return QStringLiteral("Chosen in the print dialog when you print");
        return m_driverPrinterName.isEmpty()
            ? QStringLiteral("No label printer chosen — tap to set up")
            : m_driverPrinterName;
    }
    return m_labelPrinter ? LabelPrinterStore::describe(*m_labelPrinter)
                          : QStringLiteral("No label printer set up — tap to set up");
}

// Goes with printerStatus: dimmed exactly when that text says no printer is set. Choosing in the
// print dialog is not dimmed, as nothing is missing there. Change the two together.
bool LabelPrintingController::printerStatusDimmed() const
{
    if (usesDriver())
        return m_directPrintSupported && m_driverPrinterName.isEmpty();
    return !m_labelPrinter;
}

QVariantList LabelPrintingController::sizeMaps()
{
    QVariantList out;
    for (const LabelSize& size : LabelSize::getAllSizes())
        out.append(QVariantMap { { QStringLiteral("id"), size.id },
            { QStringLiteral("name"), size.name } });
    return out;
}

QString LabelPrintingController::weightText(std::optional<double> weight)
{
    if (!weight)
        return {};
    // Fifteen digits hide binary rounding, so 0.1 + 0.2 shows as 0.3. A whole number gets a
    // decimal, 250 becoming "250.0", but "1e+20" is left alone because ".0" after an exponent
    // would not be a number.
    QString text = QString::number(*weight, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QVariantMap LabelPrintingController::storeInfoTexts()
{
    return { { QStringLiteral("business"),
                 LabelPrintingService::businessNameForLabels().value_or(QString()) },
        { QStringLiteral("branch"), LabelPrintingService::branchNameForLabels().value_or(QString()) },
        { QStringLiteral("address"),
            LabelPrintingService::branchAddressForLabels().value_or(QString()) } };
}

QVariantMap LabelPrintingController::storeDetailsTexts() const
{
    QVariantMap texts = storeInfoTexts();
    const auto custom = [&texts](const QString& key, const QString& text) {
        // A custom text replaces the store's own only when it is not empty, so clearing it brings
        // the store's text back.
        if (!text.isEmpty())
            texts.insert(key, text);
    };
    custom(QStringLiteral("business"), m_customBusinessName);
    custom(QStringLiteral("branch"), m_customBranchName);
    custom(QStringLiteral("address"), m_customAddress);
    return texts;
}

void LabelPrintingController::saveStoreDetails(
    const QString& businessName, const QString& branchName, const QString& address)
{
    // The dialog closes on the signal, only once the texts are stored.
    const auto save = [](QPointer<LabelPrintingController> self, QString business, QString branch,
                          QString where) -> QCoro::Task<> {
        auto saving = self->setStoreDetails(where, branch, business);
        co_await std::move(saving);
        // The controller may have been destroyed while the texts were being stored.
        if (self)
            emit self->storeDetailsSaved();
    };
    save(this, businessName, branchName, address);
}

QVariantMap LabelPrintingController::previewValues() const
{
    QVariantMap out;
    // Points into m_rows, which holds because nothing here changes the list. It picks the same row
    // as previewLabelData, so the product name and the label data match.
    const LabelPrintRow* first = nullptr;
    for (const LabelPrintRow& row : m_rows)
        if (row.selectedItem) {
            first = &row;
            break;
        }
    // Template, size and product entries are left out when there is nothing to show, so a reader
    // of the map must expect missing keys. The label entries further down are always present, with
    // empty text for an unset name.
    if (m_selectedTemplate)
        out.insert(QStringLiteral("templateData"), m_selectedTemplate->toJson().toVariantMap());
    if (m_selectedSize)
        out.insert(QStringLiteral("sizeData"),
            QVariantMap { { QStringLiteral("id"), m_selectedSize->id },
                { QStringLiteral("name"), m_selectedSize->name } });
    if (first) {
        const Product& product = *first->selectedItem;
        out.insert(QStringLiteral("productName"), product.name);
        if (m_printIngredients)
            out.insert(QStringLiteral("ingredients"), product.ingredients.value_or(QString()));
        if (m_printAllergens)
            out.insert(QStringLiteral("allergens"),
                LabelPrintingService::allergenNames(product.allergens));
    }
    const LabelData label = previewLabelData();
    out.insert(QStringLiteral("labelData"), LabelPreviewValues::mapOf(label));
    out.insert(QStringLiteral("businessName"), label.manufacturerName.value_or(QString()));
    out.insert(QStringLiteral("branchName"), label.branchName.value_or(QString()));
    out.insert(QStringLiteral("address"), labelAddress());
    out.insert(QStringLiteral("currencySymbol"), AppConfig::currencySymbol());
    return out;
}

} // namespace labelprint
