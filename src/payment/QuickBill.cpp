// Quick bill of PaymentController: one product sold at once as a paid cash
// takeaway order, saved locally first, printed and pushed.
#include "PaymentController.h"

#include "AppSnackbar.h"
#include "BusinessDate.h"
#include "CartController.h"
#include "ClientOrderKey.h"
#include "Clock.h"
#include "LocalOrderStore.h"
#include "MoneyRounding.h"
#include "OfflineOrder.h"
#include "Product.h"
#include "StoreInfoManager.h"
#include "TaxCalculatorService.h"

#include <QDebug>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>

#include <stdexcept>

namespace {
// Keeps digits and dots only, so "1,250.50" gives 1250.5. A minus sign is dropped as well, and
// text that is still no number, such as an empty string or "1.2.3", counts as 0.
double priceOf(const QString& flatPrice)
{
    static const QRegularExpression other(QStringLiteral("[^0-9.]"));
    bool ok = false;
    const double price = QString(flatPrice).remove(other).toDouble(&ok);
    return ok ? price : 0;
}

// The packaging charge of one takeaway item.
double packagingForOneItem()
{
    // A quick bill holds exactly one item, so both fixed types charge their value once. The
    // per-item value is rounded before it enters the total, the per-order value is not; another
    // type charges nothing.
    if (!StoreInfoManager::packagingChargeApplicableTo().contains(QStringLiteral("takeaway")))
        return 0;
    const QString type = StoreInfoManager::packagingChargeType();
    if (type == QLatin1String("fixed_per_order"))
        return StoreInfoManager::packagingChargeValue();
    if (type == QLatin1String("fixed_per_item"))
        return MoneyRounding::round(StoreInfoManager::packagingChargeValue());
    return 0;
}

// An exclusive tax share is the bare product of price and rate.
QJsonArray roundedTaxAmounts(QJsonArray breakdown)
{
    for (QJsonValueRef entry : breakdown) {
        // toObject returns a copy, so the changed share has to be written back through the
        // reference.
        QJsonObject share = entry.toObject();
        share.insert(QStringLiteral("tax_amount"),
            MoneyRounding::round(share.value(QStringLiteral("tax_amount")).toDouble()));
        entry = share;
    }
    return breakdown;
}
}

// Prices the product, builds the order payload, saves it, then obtains a token, prints and
// requests a sync. The save comes before the print, so paper is produced only for an order that is
// stored. The product is taken by value because the coroutine outlives the caller's expression.
QCoro::Task<bool> PaymentController::quickBillItem(Product product)
{
    // Stops a second tap on the same product from billing it twice while the first bill is
    // awaiting; other products can be billed meanwhile.
    if (m_quickBillsRunning.contains(product.id)) {
        qWarning().noquote() << QStringLiteral("[PaymentController] Quick bill of %1 already running - ignored")
                                    .arg(product.id);
        co_return false;
    }
    m_quickBillsRunning.insert(product.id);
    QPointer<PaymentController> self(this);
    // Frees the product on each way out, exceptions included. It is created after the check above,
    // so a refused call does not release the entry of the bill that is still running.
    auto release = qScopeGuard([self, id = product.id] {
        if (self)
            self->m_quickBillsRunning.remove(id);
    });
    try {
        const double price = priceOf(product.flatPrice);
        QString taxType = QStringLiteral("none");
        double tax = 0;
        QJsonArray breakdown;
        // Tax is calculated only when the product has both a group and a type; otherwise the bill
        // carries type "none", zero tax and an empty breakdown.
        if (product.taxGroup && product.taxType) {
            taxType = *product.taxType;
            const QJsonObject taxes
                = TaxCalculatorService::calculateItemTaxForGroup(product.taxGroup, product.taxType, price);
            tax = taxes.value(QStringLiteral("total_tax")).toDouble();
            breakdown = taxes.value(QStringLiteral("tax_breakdown")).toArray();
        }
        const double packaging = packagingForOneItem();
        // Only exclusive tax is added on top; inclusive tax is already inside the price. With
        // price 100, tax 5 and packaging 10 this gives 115 for exclusive and 110 for inclusive.
        const double unrounded
            = (taxType == QLatin1String("exclusive") ? price + tax : price) + packaging;
        // The amount actually taken in cash; its distance from the unrounded sum is stored below
        // as round_off.
        const double rounded = CartController::roundToCollected(unrounded);
        bool ok = false;
        // A product id that is not a whole number ends the bill here, before anything is saved.
        const qint64 itemId = product.id.trimmed().toLongLong(&ok);
        if (!ok)
            throw std::invalid_argument(("the product id is not a number: " + product.id).toStdString());

        CheckoutPayload item;
        item.insert(QStringLiteral("item_id"), itemId);
        item.insert(QStringLiteral("item_name"), product.name);
        item.insert(QStringLiteral("product_name"), product.name);
        item.insert(QStringLiteral("item_price"), MoneyRounding::round(price));
        item.insert(QStringLiteral("branch_id"), StoreInfoManager::branchId());
        item.insert(QStringLiteral("instruction"), QString());
        item.insert(QStringLiteral("quantity"), 1.0);
        item.insert(QStringLiteral("discount"), 0);
        // Equal to item_price because the quantity is fixed at one; exclusive tax is carried apart
        // in tax_amount.
        item.insert(QStringLiteral("total_price"), MoneyRounding::round(price));
        item.insert(QStringLiteral("item_variation_total"), 0);
        item.insert(QStringLiteral("item_extra_total"), 0);
        for (const char* list : { "item_variations", "item_extras", "combo_groups", "combo_components" })
            item.insert(QLatin1String(list), QJsonArray());
        item.insert(QStringLiteral("tax_type"), taxType);
        item.insert(QStringLiteral("tax_amount"), MoneyRounding::round(tax));
        item.insert(QStringLiteral("item_taxes"), roundedTaxAmounts(breakdown));

        // Read once, so that date, time and business date agree even if midnight passes while the
        // payload is built.
        const QDateTime now = Clock::instance().now();
        CheckoutPayload p;
        p.insert(QStringLiteral("address_id"), QJsonValue());
        p.insert(QStringLiteral("branch_id"), StoreInfoManager::branchId());
        p.insert(QStringLiteral("customer_id"), 0);
        p.insert(QStringLiteral("device_id"), StoreInfoManager::deviceId());
        p.insert(QStringLiteral("delivery_charge"), 0.0);
        p.insert(QStringLiteral("packing_charges"), MoneyRounding::round(packaging));
        p.insert(QStringLiteral("delivery_time"), QJsonValue());
        p.insert(QStringLiteral("dining_table_id"), QJsonValue());
        p.insert(QStringLiteral("table_name"), QJsonValue());
        p.insert(QStringLiteral("discount"), 0.0);
        p.insert(QStringLiteral("is_advance_order"), 0);
        // The items travel as JSON text inside a string, not as a nested array; the receipt
        // further down needs them as a real array.
        p.insert(QStringLiteral("items"), QString::fromUtf8("[" + item.toJson() + "]"));
        p.insert(QStringLiteral("order_type"), 10);
        p.insert(QStringLiteral("source"), 15);
        // The subtotal is net of tax: an inclusive price of 105 with 5 tax gives 100, while an
        // exclusive price is net already.
        p.insert(QStringLiteral("subtotal"),
            MoneyRounding::round(taxType == QLatin1String("inclusive") ? price - tax : price));
        p.insert(QStringLiteral("total_tax"), MoneyRounding::round(tax));
        // If 114.6 is collected as 115, this is 0.4; it is negative when less is collected than
        // the sum.
        p.insert(QStringLiteral("round_off"), MoneyRounding::round(rounded - unrounded));
        // Both totals hold the sum before cash rounding, here as text and below as a number. The
        // collected amount is handed to saveNewOrder separately.
        p.insert(QStringLiteral("total"),
            OrderPayloadBuilder::totalText(MoneyRounding::round(unrounded)));
        p.insert(QStringLiteral("original_total"), MoneyRounding::round(unrounded));
        p.insert(QStringLiteral("order_datetime"), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        p.insert(QStringLiteral("order_date"), now.toString(QStringLiteral("yyyy-MM-dd")));
        p.insert(QStringLiteral("order_time"), now.toString(QStringLiteral("HH:mm:ss")));
        p.insert(QStringLiteral("business_date"),
            BusinessDate::resolve(now,
                StoreInfoManager::posSettings().value(QStringLiteral("day_closing_time")).toString()));
        p.insert(QStringLiteral("pos_payment_method"), 1);
        p.insert(QStringLiteral("pos_payment_note"), QStringLiteral("cash payment"));
        p.insert(QStringLiteral("payment_status"), 5);
        p.insert(QStringLiteral("order_status"), QJsonValue());
        p.insert(QStringLiteral("transaction_no"),
            newTransactionNumber(QStringLiteral("CASH_")));
        p.insert(QStringLiteral("discount_type"), QJsonValue());
        p.insert(QStringLiteral("discount_value"), 0);

        // Checked before saving, so the cashier gets this specific message and no sale is started
        // without a place to keep it.
        if (!m_ownedStore || !m_ownedStore->available()) {
            AppSnackbar::instance().error(QStringLiteral("Offline order storage unavailable"));
            co_return false;
        }
        auto saving = saveNewOrder(p, QStringLiteral("takeaway"), rounded);
        const BoxResult<OfflineOrder> saved = co_await std::move(saving);
        // The controller can be destroyed during any of the awaits, so self is tested after each
        // one before members are used again.
        if (!self)
            co_return false;
        // A failed save joins the other errors in the catch below, so nothing is printed and the
        // drawer stays shut.
        if (!saved)
            throw std::runtime_error(saved.error.toStdString());
        stampLocalOrderNumber(*saved, p);
        auto tokening = ensureOfflineToken(saved->localOrderNumber);
        const QString token = co_await std::move(tokening);
        // The order is already stored at this point, so the bill counts as done even though the
        // controller is gone.
        if (!self)
            co_return true;
        if (m_services.printOrderReceipt) {
            // Works on a copy, so the receipt-only keys and the replaced items do not get into the
            // order payload.
            QJsonObject print = p.object();
            print.insert(QStringLiteral("items"), QJsonArray { item.object() });
            print.insert(QStringLiteral("order_number"), saved->localOrderNumber);
            print.insert(QStringLiteral("order_serial_no"), saved->localOrderNumber);
            print.insert(QStringLiteral("token"), token);
            print.insert(QStringLiteral("token_number"), token);
            // Fixed two-decimal text, for example "10.00" for a charge of 10.
            print.insert(QStringLiteral("packaging_charge_currency_price"),
                QString::number(MoneyRounding::round(packaging), 'f', 2));
            // Has its own try, so a printer failure is only logged: the sale is saved, and the
            // drawer and the sync must still follow.
            try {
                auto printing = m_services.printOrderReceipt(print);
                co_await std::move(printing);
            } catch (const std::exception& e) {
                qWarning().noquote() << QStringLiteral("[PaymentController] Quick bill print failed: ")
                        + QString::fromUtf8(e.what());
            }
            if (!self)
                co_return true;
        }
        scheduleCashDrawerOpen();
        requestOrderSync();
        co_return true;
    } catch (const std::exception& e) {
        AppSnackbar::instance().error(QStringLiteral("Failed to bill %1: %2")
                                          .arg(product.name, friendlyApiError(QString::fromUtf8(e.what()))));
    }
    co_return false;
}
