// What the label printing screen reads: the rows, templates and roll format
// as maps, the chosen options and what follows from them.
#include "LabelPrintingController.h"

#include "LabelPrintingText.h"

namespace labelprint {

// Builds a fresh snapshot on each call. Missing texts become empty strings, while a missing
// weight, expiry date or pack quantity becomes an invalid QVariant, so a reader can tell "not set"
// from 0.
QVariantList LabelPrintingController::rowMaps() const
{
    QVariantList out;
    for (const LabelPrintRow& row : m_rows) {
        QVariantMap map { { QStringLiteral("uid"), row.uid },
            { QStringLiteral("itemId"), row.selectedItem ? row.selectedItem->id : QString() },
            { QStringLiteral("itemName"), row.selectedItem ? row.selectedItem->name : QString() },
            { QStringLiteral("quantity"), row.quantity },
            { QStringLiteral("weight"), row.weight ? QVariant(*row.weight) : QVariant() },
            { QStringLiteral("weightUnit"), row.weightUnit.value_or(QString()) },
            { QStringLiteral("isWeightEnabled"), row.isWeightEnabled },
            { QStringLiteral("expiryDate"),
                row.expiryDate ? QVariant(*row.expiryDate) : QVariant() },
            { QStringLiteral("batchNumber"), row.batchNumber.value_or(QString()) },
            { QStringLiteral("packQuantity"),
                row.packQuantity ? QVariant(*row.packQuantity) : QVariant() },
            { QStringLiteral("printable"), isPrintable(row) },
            { QStringLiteral("weightText"), weightText(row.weight) },
            { QStringLiteral("expiryDay"), row.expiryText(false) },
            { QStringLiteral("expiryMonth"), row.expiryText(true) } };
        // Pieces in a pack only for a piece product that is not weighed.
        const bool pieces = row.selectedItem && !row.isWeightEnabled
            && LabelPrintingService::isPieceItem(*row.selectedItem);
        // The hint stays empty for weighed rows, for rows without a product and for products not
        // sold by the piece.
        QString packHint;
        if (pieces)
            packHint = LabelPrintingService::packQuantityHint(*row.selectedItem, row).value_or(QString());
        // Runs last so that the range replaces any other hint. A pack quantity of 0 shows "1 to
        // 999", and the same value makes the row unprintable through isPrintable.
        if (row.packQuantity && *row.packQuantity < 1)
            packHint = QStringLiteral("1 to 999");
        map.insert(QStringLiteral("piecesEnabled"), pieces);
        map.insert(QStringLiteral("packHint"), packHint);
        out.append(map);
    }
    return out;
}

QVariantList LabelPrintingController::templateMaps() const
{
    QVariantList out;
    for (const LabelTemplate& t : m_templates)
        out.append(t.toJson().toVariantMap());
    return out;
}

// A linear search that returns the first match, or null when no product has the id; callers must
// check before using the result.
LabelPrintingController::ProductPtr LabelPrintingController::productById(const QString& id) const
{
    for (const ProductPtr& p : m_products)
        if (p->id == id)
            return p;
    return nullptr;
}

QVariantMap LabelPrintingController::rollFormatMap() const
{
    return { { QStringLiteral("labelWidthMm"), m_rollFormat.labelWidthMm },
        { QStringLiteral("labelHeightMm"), m_rollFormat.labelHeightMm },
        { QStringLiteral("columns"), m_rollFormat.columns },
        { QStringLiteral("gapMm"), m_rollFormat.gapMm },
        { QStringLiteral("rowGapMm"), m_rollFormat.rowGapMm },
        { QStringLiteral("shiftXMm"), m_rollFormat.shiftXMm } };
}

// Empty text stands for no selection, for the template here and for the size below.
QString LabelPrintingController::selectedTemplateId() const
{
    return m_selectedTemplate ? m_selectedTemplate->id : QString();
}

void LabelPrintingController::setSelectedTemplateId(const QString& id)
{
    for (const LabelTemplate& t : std::as_const(m_templates)) {
        // An unknown id leaves the selection alone, and the id already selected emits nothing.
        // After a match the second test fails for later entries, so the first of two templates
        // with the same id wins.
        if (t.id == id && selectedTemplateId() != id) {
            m_selectedTemplate = t;
            emit selectionChanged();
            // The options change along with the template because printBusinessName follows the
            // template id until the user has chosen.
            emit optionsChanged();
        }
    }
}

QString LabelPrintingController::selectedSizeId() const
{
    return m_selectedSize ? m_selectedSize->id : QString();
}

void LabelPrintingController::setSelectedSizeId(const QString& id)
{
    const std::optional<LabelSize> size = LabelSize::getById(id);
    // An id that getById does not know keeps the current size, and selecting the same size again
    // emits nothing.
    if (!size || selectedSizeId() == id)
        return;
    m_selectedSize = size;
    emit selectionChanged();
}

void LabelPrintingController::setPrintIngredients(bool on)
{
    // std::exchange stores the new value and returns the old one, so the signal goes out only on a
    // real change. The option setters below work the same way.
    if (std::exchange(m_printIngredients, on) != on)
        emit optionsChanged();
}

void LabelPrintingController::setPrintAllergens(bool on)
{
    if (std::exchange(m_printAllergens, on) != on)
        emit optionsChanged();
}

void LabelPrintingController::setExpiryMonthYearOnly(bool on)
{
    if (std::exchange(m_expiryMonthYearOnly, on) != on)
        emit optionsChanged();
}

void LabelPrintingController::setBusinessNameChoice(bool on)
{
    // The member is optional, and an empty optional differs from false. Switching from automatic
    // to false therefore counts as a change and is signalled.
    if (std::exchange(m_businessNameChoice, on) != on)
        emit optionsChanged();
}

QVariant LabelPrintingController::businessNameChoiceValue() const
{
    // An invalid QVariant means that no choice has been made and the template still decides.
    return m_businessNameChoice ? QVariant(*m_businessNameChoice) : QVariant();
}

void LabelPrintingController::setBusinessNameChoiceValue(const QVariant& value)
{
    // Once chosen the switch never goes back to automatic.
    if (value.isValid() && !value.isNull())
        setBusinessNameChoice(value.toBool());
}

void LabelPrintingController::setPrintBranchName(bool on)
{
    if (std::exchange(m_printBranchName, on) != on)
        emit optionsChanged();
}

void LabelPrintingController::setPrintAddress(bool on)
{
    if (std::exchange(m_printAddress, on) != on)
        emit optionsChanged();
}

// ---- derived

int LabelPrintingController::totalLabels() const
{
    // Counts printable rows only: rows of 3 and 2 copies give 5, but if the second has no product
    // the result is 3.
    int total = 0;
    for (const LabelPrintRow& row : m_rows)
        if (isPrintable(row))
            total += row.quantity;
    return total;
}

bool LabelPrintingController::usesRollFormat() const
{
    // Either condition is enough, so a driver uses the roll format whatever the label language is.
    return usesDriver() || isCommandLanguage(m_labelLanguage);
}

QString LabelPrintingController::labelAddress() const
{
    // Switched off, the address is empty even if one has been typed.
    if (!m_printAddress)
        return QString();
    // The candidates are in order of preference: the typed address, the branch's address, then
    // empty text. Blank input counts as not typed, so it does not hide the branch address.
    return firstOf(
        _typed(m_customAddress), LabelPrintingService::branchAddressForLabels(), QString());
}

bool LabelPrintingController::printBusinessName() const
{
    // An explicit choice wins over the template, including an explicit false under
    // "full_compliance". Without one, only that template turns the name on.
    if (m_businessNameChoice)
        return *m_businessNameChoice;
    return selectedTemplateId() == QLatin1String("full_compliance");
}

bool LabelPrintingController::isPrintable(const LabelPrintRow& row)
{
    // Shares the rule that printLabels applies, so the screen's printable flag and label count
    // agree with the rows the service would accept.
    return LabelPrintingService::isValidRow(row);
}

bool LabelPrintingController::isWeightEnabled(const Product& product)
{
    // Uses the same test as LabelPrintingService::displayUnitFor, so a product weighed here also
    // gets a display unit there.
    return Product::soldByMeasure(product.unitType);
}

LabelTemplateType LabelPrintingController::_getTemplateType(const QString& id)
{
    if (id == QLatin1String("compliance_basic"))
        return LabelTemplateType::complianceBasic;
    if (id == QLatin1String("full_compliance"))
        return LabelTemplateType::fullCompliance;
    if (id == QLatin1String("retail"))
        return LabelTemplateType::retail;
    if (id == QLatin1String("minimal"))
        return LabelTemplateType::minimal;
    // Reached by every id not matched above, including the empty id when no template is selected.
    return LabelTemplateType::simple;
}

PrinterProtocol LabelPrintingController::_printerProtocolFromString(const QString& text)
{
    // Lower-casing makes the match ignore case, so "ZPL" works too. The four names that
    // _printerProtocolToString produces map back to their own protocols, "escpos" by way of the
    // final return.
    const QString id = text.toLower();
    if (id == QLatin1String("zpl"))
        return PrinterProtocol::zpl;
    if (id == QLatin1String("epl"))
        return PrinterProtocol::epl;
    if (id == QLatin1String("autodetect") || id == QLatin1String("auto_detect"))
        return PrinterProtocol::autoDetect;
    return PrinterProtocol::escPos;
}

PrinterProtocol LabelPrintingController::protocolForLanguage(LabelLanguage language)
{
    switch (language) {
    case LabelLanguage::zpl:
        return PrinterProtocol::zpl;
    case LabelLanguage::epl:
        return PrinterProtocol::epl;
    case LabelLanguage::autoDetect:
        return PrinterProtocol::autoDetect;
    // cpcl and tspl end up here and give escPos, although isCommandLanguage counts them as command
    // languages.
    default:
        return PrinterProtocol::escPos;
    }
}

bool LabelPrintingController::isCommandLanguage(LabelLanguage language)
{
    // autoDetect is not in this list, so with it usesRollFormat depends on the driver alone.
    return language == LabelLanguage::cpcl || language == LabelLanguage::tspl
        || language == LabelLanguage::zpl || language == LabelLanguage::epl;
}

// Follows the service's rule for blank text: "   " gives none, which lets labelAddress move on to
// its next candidate.
std::optional<QString> LabelPrintingController::_typed(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace labelprint
