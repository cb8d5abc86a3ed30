/*
 * Edits the weight of one cart line in its display unit and prices it per storage unit. readLine()
 * takes units, price and starting weight from the line; afterwards setFieldText() and
 * takeReading() both write the current weight and mark it as chosen. The totals are derived from
 * that weight on each read. update() converts it back to the storage unit and passes it on after
 * close(), which also ends the link to the scale.
 */
#include "WeightEditController.h"

#include "AppConfig.h"
#include "CartPanelController.h"
#include "ScaleController.h"
#include "ServiceRegistry.h"
#include "UnitConverter.h"

WeightEditController::WeightEditController(const CartItem& line,
    std::function<void(double)> onSave, ScaleController* scale, QObject* parent)
    : QObject(parent)
    , m_onSave(std::move(onSave))
    , m_scale(scale ? scale : ServiceRegistry::instance().find<ScaleController>())
{
    readLine(line);
    if (m_scale) {
        // Remembered because opened() connects, and close() disconnects, only a scale that was not
        // connected at this point.
        m_scaleConnectedAtOpening = m_scale->isConnected();
        connect(m_scale, &ScaleController::weightTextChanged, this, &WeightEditController::takeReading);
        connect(m_scale, &ScaleController::connectedChanged, this, &WeightEditController::changed);
        // A connected scale may already show a weight, which then replaces the line's own at once.
        // This has to follow readLine(), as the conversion needs the units.
        takeReading();
    }
}

WeightEditController::~WeightEditController()
{
    close();
}

void WeightEditController::readLine(const CartItem& line)
{
    m_name = line.name;
    const QJsonValue stored = line.customizations.value(QLatin1String("weight"));
    // The weight may be stored as a number or as text; unreadable text gives 0.
    const double weight = stored.isDouble() ? stored.toDouble() : stored.toVariant().toString().toDouble();
    const QJsonValue type = line.customizations.value(QLatin1String("unitType"));
    const QJsonValue unit = line.customizations.value(QLatin1String("unit"));
    m_unitTypeName = type.isString() ? type.toString() : QStringLiteral("Weight");
    m_unit = unit.isUndefined() || unit.isNull() ? QStringLiteral("kg") : unit.toVariant().toString();
    m_displayUnit = UnitConverter::getDisplayUnit(m_unitTypeName, m_unit);
    m_storageUnit = UnitConverter::getStorageUnit(m_unitTypeName, m_unit);
    bool readable = false;
    const double flat = line.flatPrice.trimmed().toDouble(&readable);
    // The weighted price wins over the flat price, and an unreadable flat price counts as 0.
    const double price = line.weightedPrice.value_or(readable ? flat : 0);
    // A price of 300 for a weight of 0.5 gives 600 per storage unit. With no weight the price
    // itself is taken, which avoids dividing by zero.
    m_pricePerStorageUnit = weight > 0 ? price / weight : price;
    // A weight the cashier typed or the scale gave stays.
    if (!m_weightChosen) {
        m_currentWeight = UnitConverter::convertStorageToDisplay(m_unitTypeName, m_unit, weight);
        m_fieldText = formatDisplayWeight(m_currentWeight);
    }
}

void WeightEditController::setLine(const CartItem& line)
{
    if (m_closed)
        return;
    // With a chosen weight kept, a changed price or unit still alters the totals, so changed()
    // follows in either case.
    readLine(line);
    emit changed();
}

QString WeightEditController::formatDisplayWeight(double weight)
{
    // Larger weights get fewer decimals: 120.04 is printed as "120.0" and then trimmed to "120".
    const int decimals = weight >= 1000 ? 0 : weight >= 100 ? 1 : 2;
    QString text = QString::number(weight, 'f', decimals);
    // Zeros are trimmed only after a decimal point; otherwise 1250 would shrink to "125".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

void WeightEditController::takeReading()
{
    if (!m_scale || !m_scale->isConnected())
        return;
    bool ok = false;
    const double grams = m_scale->weightText().toDouble(&ok);
    // An unreadable, zero or negative reading leaves the last weight standing, so emptying the
    // scale does not wipe it.
    if (!ok || grams <= 0)
        return;
    // The reading is divided by 1000 before the conversion, so 1250 enters it as 1.25.
    m_currentWeight = UnitConverter::convertStorageToDisplay(m_unitTypeName, m_unit, grams / 1000);
    m_fieldText = formatDisplayWeight(m_currentWeight);
    m_weightChosen = true;
    emit changed();
}

double WeightEditController::toStorage(double shown) const
{
    return UnitConverter::convertDisplayToStorage(m_unitTypeName, m_unit, shown);
}

double WeightEditController::totalPrice() const
{
    return toStorage(m_currentWeight) * m_pricePerStorageUnit;
}

QString WeightEditController::pricePerText() const
{
    return AppConfig::currencySymbol() + CartPanelController::smartAmount(m_pricePerStorageUnit);
}

QString WeightEditController::weightLineText() const
{
    return CartPanelController::smartAmount(m_currentWeight) + QLatin1Char(' ') + m_displayUnit;
}

QString WeightEditController::totalText() const
{
    return AppConfig::currencySymbol() + CartPanelController::smartAmount(totalPrice());
}

bool WeightEditController::scaleConnected() const
{
    return m_scale && m_scale->isConnected();
}

void WeightEditController::setFieldText(const QString& text)
{
    m_fieldText = text;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Unreadable text stays in the field but counts as weight 0, which turns canUpdate() off. It
    // still marks the weight as chosen, so setLine() does not overwrite what is being typed.
    m_currentWeight = ok ? value : 0;
    m_weightChosen = true;
    emit changed();
}

void WeightEditController::opened()
{
    // Readings from a scale connected here arrive through the signals wired in the constructor.
    if (m_scale && !m_scaleConnectedAtOpening && !m_closed)
        m_scale->connectIfSaved();
}

void WeightEditController::update()
{
    if (!canUpdate() || m_closed)
        return;
    // The dialog lets go of its line before the line changes: what the
    // save changes is the cashier's own doing, not a line that went.
    const std::function<void(double)> save = m_onSave;
    // Weight and handler are held in locals, so no member is read once close() has emitted
    // closed().
    const double weight = toStorage(m_currentWeight);
    close();
    if (save)
        save(weight);
}

void WeightEditController::close()
{
    if (m_closed)
        return;
    // Set first so that a nested call, or the destructor after an earlier close, returns at once
    // and closed() is emitted only once.
    m_closed = true;
    if (m_scale) {
        // Listening stops before the device is disconnected, so the signals that causes no longer
        // reach this dialog.
        disconnect(m_scale, nullptr, this, nullptr);
        if (!m_scaleConnectedAtOpening)
            m_scale->disconnectDevice();
    }
    emit closed();
}
