/*
 * Keeps one current weight in the product's display unit and derives the price, the texts and the
 * cart line from it. Scale readings, typed text and quick choices all write m_weight and
 * m_fieldText and emit changed(), so the last one wins. addTask() checks the weight, asks for
 * availability, adds the line and closes the panel. close() ends listening to the scale, and
 * m_closed then stops later readings and adds.
 */
#include "WeightProductPanelController.h"

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "MoneyRounding.h"
#include "ScaleController.h"
#include "ServiceRegistry.h"
#include "UnitConverter.h"

#include <QDebug>

#include <cmath>

WeightProductPanelController::WeightProductPanelController(
    Product product, WeightPanelServices services, ScaleController* scale, QObject* parent)
    : QObject(parent)
    , m_product(std::move(product))
    , m_services(std::move(services))
    , m_scale(scale ? scale : ServiceRegistry::instance().find<ScaleController>())
{
    m_unitTypeName = m_product.unitTypeName;
    m_unit = m_product.unit;
    m_displayUnit = UnitConverter::getDisplayUnit(m_unitTypeName, m_unit);
    m_storageUnit = UnitConverter::getStorageUnit(m_unitTypeName, m_unit);
    bool readable = false;
    const double flat = m_product.flatPrice.trimmed().toDouble(&readable);
    // A price that can't be read counts as 0, so the totals show zero instead of failing.
    m_flatPrice = readable ? flat : 0;
    if (m_scale) {
        // Remembered once, before the panel can connect anything: opened() connects and close()
        // disconnects only when this is false.
        m_wasScaleConnected = m_scale->isConnected();
        connect(m_scale, &ScaleController::weightTextChanged, this, [this] {
            takeReading(true);
            emit scaleChanged();
        });
        connect(m_scale, &ScaleController::connectedChanged, this, &WeightProductPanelController::scaleChanged);
        // The first reading is taken even from a disconnected scale, so its last positive weight
        // can fill the field; later ones need a connection.
        takeReading(false);
    }
}

// A panel destroyed without being closed still has to let go of the scale.
WeightProductPanelController::~WeightProductPanelController()
{
    close();
}

QString WeightProductPanelController::money(double value) const
{
    return QString::number(MoneyRounding::round(value), 'f', 2);
}

QString WeightProductPanelController::currencySymbol() const
{
    return AppConfig::currencySymbol();
}

QString WeightProductPanelController::flatPriceText() const
{
    return currencySymbol() + money(m_flatPrice) + QStringLiteral(" per ") + m_storageUnit;
}

QString WeightProductPanelController::hintText() const
{
    if (m_displayUnit == QLatin1String("grams") || m_displayUnit == QLatin1String("g"))
        return QStringLiteral("e.g., 200, 250, 500");
    if (m_displayUnit == QLatin1String("milliliters") || m_displayUnit == QLatin1String("ml"))
        return QStringLiteral("e.g., 250, 500, 1000");
    if (m_displayUnit == QLatin1String("kilograms") || m_displayUnit == QLatin1String("kg"))
        return QStringLiteral("e.g., 0.5, 1, 2");
    if (m_displayUnit == QLatin1String("liters") || m_displayUnit == QLatin1String("l"))
        return QStringLiteral("e.g., 0.5, 1, 1.5");
    return QStringLiteral("Enter weight value");
}

QString WeightProductPanelController::helperText() const
{
    if (m_displayUnit == m_storageUnit)
        return QStringLiteral("Enter weight in ") + m_displayUnit;
    return QStringLiteral("Enter weight in ") + m_displayUnit + QStringLiteral(" (Priced per ") + m_storageUnit + QLatin1Char(')');
}

void WeightProductPanelController::setFieldText(const QString& text)
{
    m_fieldText = text;
    bool ok = false;
    const double value = text.toDouble(&ok);
    m_weight = ok ? value : 0;
    emit changed();
}

// Whole weights show no decimals and others show two: 250 gives "250" and 1.5 gives "1.50", each
// followed by the unit.
QString WeightProductPanelController::weightShown() const
{
    if (m_weight <= 0)
        return QStringLiteral("-");
    const bool whole = m_weight == std::floor(m_weight);
    return QString::number(m_weight, 'f', whole ? 0 : 2) + QLatin1Char(' ') + m_displayUnit;
}

// The price is per storage unit, so the weight is converted first: at 8.00 per kilogram, 250 grams
// become 0.25 and cost 2.00.
double WeightProductPanelController::priceOf(double displayWeight) const
{
    return m_flatPrice * UnitConverter::convertDisplayToStorage(m_unitTypeName, m_unit, displayWeight);
}

QString WeightProductPanelController::totalText() const
{
    return currencySymbol() + money(totalPrice());
}

QString WeightProductPanelController::addText() const
{
    return QStringLiteral("Add to Cart - ") + totalText();
}

QVariantList WeightProductPanelController::quickChoices() const
{
    QVariantList list;
    const QList<std::pair<QString, int>> choices { { QStringLiteral("250g"), 250 }, { QStringLiteral("500g"), 500 },
        { QStringLiteral("1kg"), 1000 } };
    for (const auto& [label, value] : choices)
        list << QVariantMap { { QStringLiteral("label"), label }, { QStringLiteral("value"), value },
            { QStringLiteral("priceText"), currencySymbol() + money(priceOf(value)) },
            { QStringLiteral("selected"), m_weight == value } };
    return list;
}

bool WeightProductPanelController::scaleConnected() const
{
    return m_scale && m_scale->isConnected();
}

QString WeightProductPanelController::scaleWeightText() const
{
    return (m_scale ? m_scale->weightText() : QStringLiteral("0")) + QLatin1Char(' ') + m_displayUnit;
}

// Prints up to three decimals without trailing zeros: 0.25 becomes "0.250", then "0.25". A value
// that rounds to a whole number, such as 3.9996, becomes "4.000", then "4." and at last "4", which
// is why the point is tested after the zeros.
QString WeightProductPanelController::weightInfoNumber(double weight)
{
    if (weight == std::floor(weight))
        return QString::number(weight, 'f', 0);
    QString text = QString::number(weight, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

void WeightProductPanelController::takeReading(bool needConnection)
{
    if (m_closed || !m_scale || (needConnection && !m_scale->isConnected()))
        return;
    bool ok = false;
    const double value = m_scale->weightText().toDouble(&ok);
    // Lifting the item off the scale (0) keeps the last weight.
    if (!ok || value <= 0)
        return;
    // Set directly and not through setFieldText(), because the field shows the reading without
    // decimals: 250.4 is shown as "250" but stays 250.4 in the price.
    m_weight = value;
    m_fieldText = QString::number(value, 'f', 0);
    emit changed();
}

void WeightProductPanelController::quickSelect(int value)
{
    m_weight = value;
    m_fieldText = QString::number(value);
    emit changed();
}

void WeightProductPanelController::opened()
{
    // connectIfSaved() is left out when the scale was connected before the panel, so that
    // connection is neither remade here nor ended by close().
    if (m_scale && !m_wasScaleConnected && !m_closed)
        m_scale->connectIfSaved();
}

QCoro::Task<> WeightProductPanelController::addTask()
{
    if (m_closed || m_checking)
        co_return;
    if (m_weight <= 0) {
        AppSnackbar::instance().error(invalidWeightText);
        co_return;
    }
    // The panel can be deleted while the answer is awaited, so the guard is tested before any
    // member is read again.
    QPointer<WeightProductPanelController> self(this);
    // One press, one line: the button rests while the back office answers.
    m_checking = true;
    emit changed();
    const double inCart = m_services.cartQuantity ? m_services.cartQuantity(m_product.id) : 0;
    const int quantity = int(std::ceil(m_weight) + inCart);
    if (m_services.checkAvailability) {
        const QString answer = co_await m_services.checkAvailability(m_product.id.toLongLong(), quantity);
        // The answer never stops the add; it is only reported.
        qInfo().noquote() << answer;
    }
    // A panel closed during the wait adds nothing to the cart, whatever the answer was.
    if (!self || m_closed)
        co_return;
    // The line carries the weight twice: "weight" in the storage unit for pricing and
    // "weight_info" as the customer's text, for 250 grams 0.25 and "250" with the unit. "unitType"
    // is the name when the product has one, otherwise its number, or 2 when that is missing as
    // well.
    const QJsonObject map { { QStringLiteral("weight"), UnitConverter::convertDisplayToStorage(m_unitTypeName, m_unit, m_weight) },
        { QStringLiteral("unitType"),
            m_unitTypeName ? QJsonValue(*m_unitTypeName) : QJsonValue(m_product.unitType.value_or(2)) },
        { QStringLiteral("unit"), m_product.unit.value_or(QStringLiteral("kg")) },
        { QStringLiteral("weight_info"), weightInfoNumber(m_weight) + QLatin1Char(' ') + m_displayUnit } };
    if (m_services.addToCart)
        m_services.addToCart(m_product, map, money(totalPrice()));
    m_checking = false;
    emit changed();
    close();
}

void WeightProductPanelController::openWeightScreen()
{
    // Closing first releases a scale the panel connected before the other screen opens.
    close();
    if (m_services.openWeightScreen)
        m_services.openWeightScreen();
}

void WeightProductPanelController::close()
{
    if (m_closed)
        return;
    // Set before anything else, so a call that comes back through the signals below returns at
    // once and closed() is emitted a single time.
    m_closed = true;
    if (m_scale) {
        // Done before disconnectDevice(), so the scale's own change signals no longer reach this
        // panel.
        disconnect(m_scale, nullptr, this, nullptr);
        if (!m_wasScaleConnected)
            m_scale->disconnectDevice();
    }
    emit closed();
}
