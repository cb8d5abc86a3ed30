// Every money figure of the cart, computed from the lines, the menu's
// products and the money state on each read.
#include "CartController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "CartPeers.h"
#include "MoneyRounding.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "TaxCalculatorService.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

namespace {
// The unit of a rounding method: 1, 0.5, 0.05, or 0 for two decimals only.
double roundingUnit(const QString& method)
{
    // Three methods share the unit 1, because the direction up or down is chosen by
    // roundToCollected and not by the unit. A method name that matches none of these tests falls
    // through to 0.
    if (method == QLatin1String("nearest_1") || method == QLatin1String("round_down_1")
        || method == QLatin1String("round_up_1"))
        return 1;
    if (method == QLatin1String("nearest_0.50"))
        return 0.5;
    if (method == QLatin1String("nearest_0.05"))
        return 0.05;
    return 0;
}

// Tax of an open item's entries on top of (exclusive) or inside
// (inclusive) its amount.
double openItemTax(const CartItem& line, double amount, bool inclusive)
{
    // Returns the tax unrounded and throws when an entry is unreadable, so callers need a try
    // block. The caller must also have checked that the line has a tax group, since it is
    // dereferenced here without a test.
    const double combined = TaxCalculatorService::percentageRate(*line.taxGroup);
    double tax = 0;
    for (const QJsonValue& v : line.taxGroup->value(QLatin1String("taxes")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QJsonValue rateValue = entry.value(QLatin1String("tax_rate"));
        const QJsonValue typeValue = entry.value(QLatin1String("type"));
        // A missing rate or type passes and gets a default below, 0 for the rate and 10 for the
        // type. A value that is there but is not a number, JSON null included, throws.
        if ((!rateValue.isUndefined() && !rateValue.isDouble())
            || (!typeValue.isUndefined() && !typeValue.isDouble()))
            throw std::invalid_argument("tax entry is not numeric");
        const double rate = rateValue.toDouble();
        // An entry that is not a percentage adds its rate as a plain amount, whatever the line
        // costs. With a combined rate of 18, an inclusive amount of 118 holds 118 * 18 / 118 = 18
        // of tax, and an entry of 9 takes half of it, 9. Exclusive, an entry of 9 on 100 adds 9.
        // The test on combined avoids a division by zero.
        if (!TaxCalculatorService::isPercentageType(typeValue.toDouble(10)))
            tax += rate;
        else if (inclusive)
            tax += combined > 0 ? amount * combined / (100 + combined) * rate / combined : 0;
        else
            tax += amount * rate / 100;
    }
    return tax;
}
}

// The method is read from the settings on each call, so a changed setting shows at the next read.
// Only the two one-way methods need their own branch; the rest differ by unit alone.
double CartController::roundToCollected(double amount)
{
    const QString method = AppConfig::roundingMethod();
    const double unit = roundingUnit(method);
    if (method == QLatin1String("round_down_1"))
        return MoneyRounding::roundDownToNearest(amount, unit);
    if (method == QLatin1String("round_up_1"))
        return MoneyRounding::roundUpToNearest(amount, unit);
    return MoneyRounding::roundToNearest(amount, unit);
}

void CartController::setupProductsListener()
{
    // The flag is set only once the connection is made, so a call that comes before the menu is
    // registered changes nothing and a later one tries again. Without it each read of the products
    // would add another connection and repeat the signal.
    if (m_productsListenerReady)
        return;
    auto* menu = ServiceRegistry::instance().find<CartMenu>();
    if (!menu)
        return;
    connect(menu, &CartMenu::productsChanged, this, [this, menu] {
        // The cache must go before the signal, because listeners read the totals again at once. It
        // is dropped even when the menu shows nothing or the cart is empty; only the signal is
        // held back then.
        invalidateProductsMap();
        if (menu->shownProductCount() > 0 && !m_items.isEmpty()) {
            qDebug().noquote() << QStringLiteral("[Cart] filteredProducts updated (%1), recalculating taxes...")
                                      .arg(menu->shownProductCount());
            emit cartChanged();
        }
    });
    m_productsListenerReady = true;
}

QHash<QString, Product> CartController::productsMap() const
{
    auto* menu = ServiceRegistry::instance().find<CartMenu>();
    if (!menu) {
        qDebug().noquote() << QStringLiteral("MenuViewModel not registered yet");
        return {};
    }
    // Connected before the cache is filled, so that no product change can slip by between the copy
    // and the listener. The cast is needed because the totals that lead here are const.
    const_cast<CartController*>(this)->setupProductsListener();
    // Kept until the menu's products change: nothing stale is ever read.
    if (!m_productsCache)
        m_productsCache = menu->allLoadedProductsMap();
    return *m_productsCache;
}

void CartController::invalidateProductsMap()
{
    // The line sums depend on the products' tax data as well, so raising the revision makes them
    // stale together with the map.
    m_productsCache.reset();
    ++m_linesRevision;
}

CartController::LineSums& CartController::sums() const
{
    // Sums belong to one revision of the lines. If they were made at revision 7 and the lines are
    // at 8, all three are emptied, and each is computed again when first asked for. Code that
    // changes a line has to raise m_linesRevision, or the old figures stay.
    if (m_sums.revision != m_linesRevision)
        m_sums = LineSums { m_linesRevision, {}, {}, {} };
    return m_sums;
}

double CartController::totalAmount() const
{
    // Return lines are counted here, unlike in saleAmount, and exclusive tax is not added.
    double total = 0;
    for (const CartItem& line : m_items)
        total += line.totalPrice();
    return total;
}

double CartController::saleAmount() const
{
    double total = 0;
    for (const CartItem& line : m_items) {
        if (!line.isReturn)
            total += line.totalPrice();
    }
    return total;
}

double CartController::subtotal() const
{
    LineSums& cached = sums();
    if (!cached.subtotal)
        cached.subtotal = computeSubtotal();
    return *cached.subtotal;
}

double CartController::computeSubtotal() const
{
    // The sum is net of inclusive tax: an inclusive line of 118 at 18 percent adds 100, an
    // exclusive line of 100 adds its full 100.
    try {
        const QHash<QString, Product> products = productsMap();
        double sum = 0;
        for (const CartItem& line : m_items) {
            if (line.isReturn)
                continue;
            const double amount = line.totalPrice();
            if (line.isOpenItem) {
                // A missing tax type counts as inclusive, here and for products below. Without a
                // tax group there is nothing to take out and the full amount stands.
                const bool inclusive = line.taxType.value_or(QStringLiteral("inclusive"))
                    == QLatin1String("inclusive");
                sum += line.taxGroup && inclusive ? amount - openItemTax(line, amount, true) : amount;
                continue;
            }
            const auto resolved = TaxCalculatorService::resolve(line, products);
            if (resolved
                && resolved->taxType.value_or(QStringLiteral("inclusive")) == QLatin1String("inclusive")) {
                sum += amount
                    - TaxCalculatorService::itemTax(resolved->taxGroup, resolved->taxType, amount);
            } else {
                sum += amount;
            }
        }
        return sum;
    } catch (const std::exception& e) {
        // One unreadable tax entry gives up the whole sum, so no tax is taken out of any line.
        qWarning().noquote() << QStringLiteral("Error calculating subtotal: ") + QString::fromUtf8(e.what());
        return totalAmount();
    }
}

double CartController::grandTotal() const
{
    LineSums& cached = sums();
    if (!cached.grandTotal)
        cached.grandTotal = computeGrandTotal();
    return *cached.grandTotal;
}

double CartController::computeGrandTotal() const
{
    // Inclusive tax is already within a line's price, so only exclusive tax is added: 100 at 18
    // percent exclusive gives 118, while an inclusive 118 stays 118.
    const QHash<QString, Product> products = productsMap();
    double sum = 0;
    for (const CartItem& line : m_items) {
        if (line.isReturn)
            continue;
        const double amount = line.totalPrice();
        // Added before the try block, so a failure costs the line its tax but not its price.
        sum += amount;
        // An unreadable tax entry counts as no tax, as in the subtotal.
        try {
            // openItemTax does not round, so its result is rounded here, line by line. A line
            // without a tax type is not equal to exclusive and gets nothing added.
            if (line.isOpenItem) {
                if (line.taxGroup && line.taxType == QStringLiteral("exclusive"))
                    sum += MoneyRounding::round(openItemTax(line, amount, false));
                continue;
            }
            const auto resolved = TaxCalculatorService::resolve(line, products);
            if (resolved && resolved->taxType == QStringLiteral("exclusive"))
                sum += TaxCalculatorService::itemTax(resolved->taxGroup, resolved->taxType, amount);
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Error calculating grand total tax of ") + line.name
                    + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    return sum;
}

double CartController::pendingDiscountAmount() const
{
    // What the discount would take off, approved or not. A percentage of 10 on sales of 250 gives
    // 25; any other type is a fixed amount, returned without a cap.
    if (!m_discountError.isEmpty() || m_discountValue == 0)
        return 0;
    if (m_discountType == QLatin1String("percentage"))
        return saleAmount() * m_discountValue / 100;
    return m_discountValue;
}

double CartController::discountAmount() const
{
    // An entered discount lowers the total only after approval, or when it comes from a
    // membership.
    if (!m_discountError.isEmpty() || !(m_isDiscountApproved || m_isMembershipDiscount))
        return 0;
    return pendingDiscountAmount();
}

double CartController::loyaltyDiscountAmount() const
{
    // Points are taken off as money, one for one, and not at all while a loyalty error stands.
    return m_loyaltyError.isEmpty() ? m_loyaltyRedeemPoints : 0;
}

bool CartController::hasRegularItems() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const CartItem& l) { return !l.isReturn; });
}

bool CartController::editsExistingOrder() const
{
    auto* table = ServiceRegistry::instance().find<CartTableBinding>();
    if (!table)
        return false;
    // An order id that is empty or "0" means the table has no order yet.
    const QString id = table->orderId();
    return !id.isEmpty() && id != QLatin1String("0");
}

std::optional<ServiceChargeRule> CartController::serviceChargeRule() const
{
    // A cart of returns alone bears no service charge, and an existing order bears one only if
    // m_serviceChargeOnOrder is set.
    if (!hasRegularItems())
        return std::nullopt;
    if (editsExistingOrder() && !m_serviceChargeOnOrder)
        return std::nullopt;
    return ServiceChargeRule::fromPosSettings(StoreInfoManager::posSettings(), m_chargeOrderType);
}

std::optional<ServiceChargeResult> CartController::serviceCharge() const
{
    const auto rule = serviceChargeRule();
    if (!rule || m_serviceChargeWaived)
        return std::nullopt;
    // The charge is worked out on what is left after deductions. With a subtotal of 100, a grand
    // total of 118 and deductions of 20, the bases are 80 and 98; deductions of 150 make both 0.
    // Delivery and packaging are in neither base.
    const double deductions = discountAmount() + m_totalOfferDiscount + loyaltyDiscountAmount();
    const double before = std::max(0.0, subtotal() - deductions);
    const double after = std::max(0.0, grandTotal() - deductions);
    return rule->calculate(after, before);
}

double CartController::totalBeforeDeductions() const
{
    const auto service = serviceCharge();
    return grandTotal() + m_deliveryCharge + m_packagingCharge + (service ? service->amount + service->tax : 0);
}

double CartController::grandTotalWithOffers() const
{
    // Deductions also eat into the delivery, packaging and service charges, but never push the
    // total below zero.
    return std::max(
        0.0, totalBeforeDeductions() - discountAmount() - m_totalOfferDiscount - loyaltyDiscountAmount());
}

double CartController::roundedGrandTotal() const
{
    return roundToCollected(grandTotalWithOffers());
}

double CartController::roundOff() const
{
    // A money figure of its own: 0.40, not the 0.4000000000000057 the
    // subtraction of two doubles leaves.
    const double total = grandTotalWithOffers();
    // Positive when rounding raises the total, negative when it lowers it: 99.60 collected as 100
    // gives 0.40, 100.40 collected as 100 gives -0.40.
    return MoneyRounding::round(roundToCollected(total) - total);
}

double CartController::totalSavings() const
{
    // Never more than the cart was worth: deductions past it take nothing off.
    return std::min(discountAmount() + m_totalOfferDiscount, std::max(0.0, totalBeforeDeductions()));
}

QJsonObject CartController::cartTaxData() const
{
    const QJsonObject none { { QStringLiteral("total_tax"), 0.0 },
        { QStringLiteral("tax_breakdown"), QJsonArray() } };
    if (m_items.isEmpty())
        return none;
    LineSums& cached = sums();
    // A failed calculation is cached as zero tax too, so the warning is not repeated on each read
    // of the same revision.
    if (cached.tax)
        return *cached.tax;
    try {
        cached.tax = TaxCalculatorService::calculateCartTax(m_items, productsMap());
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error calculating cart tax: ") + QString::fromUtf8(e.what());
        cached.tax = none;
    }
    return *cached.tax;
}

double CartController::totalTax() const
{
    return cartTaxData().value(QLatin1String("total_tax")).toDouble(0);
}

QJsonArray CartController::taxBreakdown() const
{
    return cartTaxData().value(QLatin1String("tax_breakdown")).toArray();
}

QString CartController::formattedTotalTax() const
{
    return CartItem::currencyText(totalTax());
}

void CartController::setServiceChargeWaived(bool waived)
{
    // The service charge is computed on each read and is not among the cached sums, so the signal
    // is enough and no revision is raised.
    m_serviceChargeWaived = waived;
    emit cartChanged();
}

QCoro::Task<std::optional<QString>> CartController::changeServiceChargeOnOrder(
    std::optional<QString> reason, bool waived)
{
    // With no order to update, the waiver is only local and the reason is dropped. An empty result
    // means it went through; a text is the server's message.
    if (!editsExistingOrder()) {
        setServiceChargeWaived(waived);
        co_return std::nullopt;
    }
    const QString orderId = ServiceRegistry::instance().find<CartTableBinding>()->orderId();
    m_isUpdatingServiceCharge = true;
    emit cartChanged();
    if (!m_api)
        m_api = std::make_unique<ApiService>();
    // The controller can be destroyed while the request is awaited, so no member may be touched
    // afterwards until this pointer has been tested.
    QPointer<CartController> self(this);
    ApiResponse response;
    try {
        auto request = m_api->setOrderServiceChargeWaived(orderId, reason.value_or(QString()), waived);
        response = co_await request;
    } catch (...) {
        // The busy flag is cleared before the exception goes on, or the cart would stay marked as
        // updating.
        if (self) {
            m_isUpdatingServiceCharge = false;
            emit cartChanged();
        }
        throw;
    }
    if (!self)
        co_return std::nullopt;
    m_isUpdatingServiceCharge = false;
    if (!response.success) {
        emit cartChanged();
        co_return response.message;
    }
    // The waiver changes only after the server accepted it. This call also sends the signal that
    // announces the cleared busy flag.
    setServiceChargeWaived(waived);
    co_return std::nullopt;
}

void CartController::recheckApprovedDiscount()
{
    // An approval given against a larger total no longer holds.
    if (!m_isDiscountApproved || m_discountValue == 0)
        return;
    // A fixed discount of 50 approved on sales of 80 loses its approval when they fall to 40. A
    // percentage exceeds the total only above 100. No signal is sent here.
    const double total = saleAmount();
    const double requested = m_discountType == QLatin1String("percentage")
        ? total * m_discountValue / 100
        : m_discountValue;
    if (requested > total)
        m_isDiscountApproved = false;
}
