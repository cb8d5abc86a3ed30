// Loading a running order into the cart: from the back office, or from the
// local order store for an order that exists only here.
#include "CartController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "CartPeers.h"
#include "Clock.h"
#include "LocalOrderService.h"
#include "OrderDetails.h"
#include "OrderStates.h"
#include "OrderedJson.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "StoredCartKeys.h"
#include "VariantRead.h"

#include <QDebug>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace {

// Fills the cart from an order that already exists. setTableInfo() looks at the table's binding: a
// numeric order id goes to fetchOrderDetails(), the id "0" with an order number goes to
// fetchOrderDetailsOffline(), and with no order bound a previously loaded one is emptied out. Both
// loaders build their lines aside and swap them into m_items late, so a broken order leaves the
// current lines in place. Both also raise m_loadSerial, which lets a load that resumes after a
// co_await see that a newer one has started.
QString digitsOnly(const QString& text)
{
    static const QRegularExpression other(QStringLiteral("[^0-9.]"));
    // Currency signs, spaces and thousands separators go: "$1,234.50" becomes "1234.50". A minus
    // sign goes too, so the result carries no sign.
    return QString(text).remove(other);
}

// The lines of an order as the cart holds them, and what the order payload
// compares them with.
struct LoadedLines {
    QList<CartItem> items;
    // Keyed by getItemKey() of the converted line, so that a cart line can be matched to its state
    // at loading time.
    QHash<QString, QJsonObject> original;
};
}

// Keeps "no amount" apart from zero: "$0.00" gives 0, while an absent text or one without digits
// gives nullopt.
std::optional<double> CartController::parseCurrency(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QString digits = digitsOnly(*text);
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = digits.toDouble(&ok);
    // Digits alone are not enough: "1.2.3" passes the filter but is no number, and also gives
    // nullopt.
    return ok ? std::optional<double>(value) : std::nullopt;
}

// An empty code equals none of the constants, so it ends as TAKEAWAY like an unknown one; both are
// logged, while Pos takes the same result silently.
QString CartController::mapOrderTypeToServiceType(std::optional<qint64> code)
{
    if (code == OrderTypeCode::Delivery)
        return QStringLiteral("DELIVERY");
    if (code == OrderTypeCode::DineIn)
        return QStringLiteral("DINEIN");
    if (code != OrderTypeCode::Pos)
        qDebug().noquote() << QStringLiteral("Order type %1 loads as TAKEAWAY")
                                  .arg(code ? QString::number(*code) : QStringLiteral("none"));
    return QStringLiteral("TAKEAWAY");
}

// A given charge replaces the amount and is marked manual; an absent one leaves both the amount
// and its flag as they were.
void CartController::restoreChargesFromOrder(
    std::optional<double> deliveryCharge, std::optional<double> packagingCharge)
{
    if (packagingCharge) {
        m_packagingCharge = *packagingCharge;
        m_isManualPackagingCharge = true;
    }
    if (deliveryCharge) {
        m_deliveryCharge = *deliveryCharge;
        m_isManualDeliveryFee = true;
    }
    emit cartChanged();
}

namespace {
// Turns one server item into a cart line. Most choices end up in the customizations, and a sweet
// box, a free item and a weighed item each take a different route through the steps below.
CartItem convertOrderItem(const orderdetails::OrderItem& item)
{
    CartItem line;
    line.id = item.itemId ? QString::number(*item.itemId) : QString();
    // The server's line: a dish of two rounds is two lines there and here.
    if (item.id)
        line.orderItemId = int(*item.id);
    line.name = item.itemName.value_or(QString());
    line.coverImage = line.previewImage = line.thumbImage = item.itemImage.value_or(QString());
    // The price becomes plain digits, "$12.50" to "12.50", while the total below keeps its
    // currency text.
    line.flatPrice = item.price ? digitsOnly(*item.price) : QStringLiteral("0");
    line.currencyPrice = item.totalCurrencyPrice.value_or(QStringLiteral("$0"));
    const orderdetails::ItemExtra* sweetBox = nullptr;
    // The whole list is searched before any extra is read, because one sweet box entry changes the
    // meaning of the item: its extras are then not listed as extras or add-ons.
    for (const auto& extra : item.itemExtras) {
        if (extra.isSweetBoxMeta) {
            sweetBox = &extra;
            break;
        }
    }
    QJsonArray extras;
    QJsonArray addons;
    if (!sweetBox) {
        for (const auto& extra : item.itemExtras) {
            // Each extra goes to one list only: with an add-on name it is an add-on, without one a
            // plain extra.
            if (extra.addonItemName && !extra.addonItemName->isEmpty()) {
                QJsonObject addon { { QStringLiteral("addon_item_name"), *extra.addonItemName } };
                if (extra.variationNames && !extra.variationNames->isEmpty())
                    addon.insert(QStringLiteral("variation_names"), *extra.variationNames);
                addons.append(addon);
            } else {
                extras.append(QJsonObject { { QStringLiteral("name"), extra.name.value_or(QString()) } });
            }
        }
    }
    line.extras = extras;
    QJsonArray selected;
    for (const auto& v : item.itemVariations)
        selected.append(QJsonObject { { QStringLiteral("name"), v.name.value_or(QString()) },
            { QStringLiteral("variation_name"), v.variationName.value_or(QString()) } });
    if (!selected.isEmpty())
        line.variations = QJsonObject { { QStringLiteral("selected"), selected } };

    // A reference, so the inserts below write into the line itself. Empty lists are left out
    // instead of being stored as empty arrays.
    QJsonObject& c = line.customizations;
    if (!sweetBox) {
        if (!selected.isEmpty())
            c.insert(QStringLiteral("variations"), selected);
        if (!extras.isEmpty())
            c.insert(QStringLiteral("extras"), extras);
        if (!addons.isEmpty())
            c.insert(QStringLiteral("addons"), addons);
        if (!item.comboGroups.isEmpty())
            c.insert(QStringLiteral("combo_groups"), item.comboGroups);
        if (!item.comboComponents.isEmpty())
            c.insert(QStringLiteral("combo_components"), item.comboComponents);
    } else {
        c.insert(QStringLiteral("is_sweet_box"), true);
        // The name falls back in steps: the box's own, then the item's, then a fixed text.
        c.insert(QStringLiteral("sweet_box_name"),
            sweetBox->sweetBoxName.value_or(item.itemName.value_or(QStringLiteral("Assorted Box"))));
        c.insert(QStringLiteral("sweet_box_items"), sweetBox->sweetBoxItems.value_or(QJsonArray()));
        c.insert(QStringLiteral("sweet_box_packaging_cost"), sweetBox->sweetBoxPackagingCost.value_or(0));
        c.insert(QStringLiteral("sweet_box_pricing_mode"),
            sweetBox->sweetBoxPricingMode.value_or(QStringLiteral("fixed")));
        line.isOpenItem = true;
    }
    if (item.instruction && !item.instruction->isEmpty())
        c.insert(QStringLiteral("instruction"), *item.instruction);
    // Free items get the same two keys that addRewardItemToCart() writes, so clearing the offers
    // finds them as well. The name is built from the id, for instance "offer_12" for offer 12, and
    // not from the offer's display name.
    if (item.isFreeItem.value_or(false)) {
        c.insert(QStringLiteral("isRewardItem"), true);
        c.insert(QStringLiteral("offerName"),
            QStringLiteral("offer_")
                + (item.offerId ? QString::number(*item.offerId) : QStringLiteral("unknown")));
    }
    line.quantity = item.quantity.value_or(1);
    const QString weightText = item.weightInfo.value_or(QString());
    static const QRegularExpression number(QStringLiteral("(\\d+\\.?\\d*)"));
    static const QRegularExpression withUnit(QStringLiteral("(\\d+\\.?\\d*)\\s*([a-zA-Z]+)"));
    // "1.5 kg" gives weight 1.5 and unit "kg"; a bare "2" gives weight 2 and the default unit. A
    // text without any digit leaves the item an ordinary one counted by quantity.
    const QRegularExpressionMatch weight = number.match(weightText);
    if (!weightText.isEmpty() && weight.hasMatch()) {
        const QRegularExpressionMatch unit = withUnit.match(weightText);
        c.insert(QStringLiteral("weight"), weight.captured(1).toDouble());
        c.insert(QStringLiteral("weight_info"), weightText);
        c.insert(QStringLiteral("unit"), unit.hasMatch() ? unit.captured(2) : QStringLiteral("kg"));
        c.insert(QStringLiteral("unitType"), QStringLiteral("Weight"));
        // A weighed item counts as one piece; its weight lives in the customizations and its price
        // in weightedPrice.
        line.quantity = 1;
        bool ok = false;
        const double total = digitsOnly(item.totalCurrencyPrice.value_or(QString())).toDouble(&ok);
        // An absent or unreadable total leaves weightedPrice unset instead of setting it to 0.
        if (ok)
            line.weightedPrice = total;
    }
    // Without a breakdown the line has no tax group at all, even when the item has a tax name. A
    // tax without a type is stored with a null type.
    if (item.taxBreakdown && !item.taxBreakdown->isEmpty()) {
        QJsonArray taxes;
        for (const auto& tax : *item.taxBreakdown)
            taxes.append(QJsonObject { { QStringLiteral("name"), tax.taxName },
                { QStringLiteral("tax_rate"), tax.taxRate },
                { QStringLiteral("type"), tax.taxType ? QJsonValue(*tax.taxType) : QJsonValue() } });
        line.taxGroup = QJsonObject { { QStringLiteral("name"), item.taxName.value_or(QString()) },
            { QStringLiteral("taxes"), taxes } };
    }
    line.taxType = item.taxType;
    if (item.kitchenId)
        line.kitchenId = int(*item.kitchenId);
    line.kitchenName = item.kitchenName;
    if (item.kitchenStatus)
        line.kitchenStatus = int(*item.kitchenStatus);
    if (item.servedByEmployeeId)
        line.servedByEmployeeId = int(*item.servedByEmployeeId);
    line.servedByEmployeeName = item.servedByEmployeeName;
    return line;
}
}

// Raises lines to "sent" where the local store already has them with status 1. This is an addition
// to a load, not a condition for it: without the service or with unreadable data the lines stay as
// they are and the load continues.
void CartController::mergeLocalKotStatuses(const QString& orderKey, bool rebuildTracking)
{
    auto* local = registry().find<LocalOrderService>();
    if (!local) {
        qDebug().noquote() << QStringLiteral("LocalOrderService not available, no local KOT statuses");
        return;
    }
    const auto statuses = local->getKotItemStatuses(orderKey);
    if (!statuses) {
        qDebug().noquote() << QStringLiteral("Local KOT statuses unreadable: ") + statuses.status().error;
        return;
    }
    int changed = 0;
    for (CartItem& line : m_items) {
        bool whole = false;
        const qint64 id = line.id.toLongLong(&whole);
        // The statuses are looked up by numeric item id, so a line with an empty or textual id is
        // passed over.
        if (!whole || statuses->value(id) != 1)
            continue;
        // Only a missing status or 0 is raised to 1; a later status that came with the order is
        // not set back.
        if (!line.kitchenStatus || *line.kitchenStatus == 0) {
            line.kitchenStatus = 1;
            ++changed;
        }
        // What went to the kitchen still needs its approval to change.
        if (rebuildTracking)
            m_kotTracking.insert(line.id, KOTTracking { orderKey, line.quantity, Clock::instance().now() });
    }
    qDebug().noquote() << QStringLiteral("Local KOT statuses: %1 lines marked sent").arg(changed);
}

// Loads a server order. A std::exception does not reach the caller but ends as text in
// m_errorMessage, which setTableInfo() checks afterwards. Until the answer has passed its checks,
// the current lines stay in the cart.
QCoro::Task<> CartController::fetchOrderDetails(qint64 orderId)
{
    qDebug().noquote() << QStringLiteral("Loading order %1 into the cart").arg(orderId);
    // Becomes null when the controller is destroyed during an await; after that the coroutine must
    // not touch any member.
    QPointer<CartController> self(this);
    // If order 5 is still waiting when order 6 starts, the serial has moved on, and the late
    // answer for 5 is dropped.
    const quint64 load = ++m_loadSerial;
    m_isLoading = true;
    // Emptied first, so that a text found after the load belongs to this load.
    m_errorMessage.clear();
    m_suppressAutoSave = true;
    emit cartChanged();
    // An overtaken load must not switch the flags off while the newer one still needs them, so
    // only the latest serial may do so.
    auto finish = [this, load] {
        if (load != m_loadSerial)
            return;
        m_isLoading = false;
        m_suppressAutoSave = false;
        emit cartChanged();
    };
    try {
        if (!m_api)
            m_api = std::make_unique<ApiService>();
        auto request = m_api->fetchOrderDetails(orderId);
        const ApiOutcome<OrderDetailsResponse> answer = co_await request;
        if (!self)
            co_return;
        if (load != m_loadSerial) {
            qDebug().noquote() << QStringLiteral("Order %1 answered after a newer load; ignored").arg(orderId);
            co_return;
        }
        if (!answer)
            throw std::runtime_error(answer.message.toStdString());
        if (!answer->data)
            throw std::runtime_error("Exception: Order not found or has been deleted");
        const OrderDetails& order = *answer->data;
        // Counts as a failure, so the cart is not replaced by nothing. The test comes before the
        // status test, so a cancelled order without items ends here too.
        if (order.orderItems.isEmpty())
            throw std::runtime_error("Exception: Order has no items");

        auto* table = registry().find<CartTableBinding>();
        Preferences& preferences = Preferences::instance();
        // A cancelled or rejected order is no error: the cart and its saved copy are emptied, the
        // table lets go of the order, and m_errorMessage stays empty.
        if (order.status == OrderStatus::Canceled || order.status == OrderStatus::Rejected) {
            qDebug().noquote() << QStringLiteral("Order %1 was cancelled or rejected").arg(orderId);
            m_items.clear();
            m_originalItems.clear();
            refreshItems();
            for (const QString& key : StoredCartKeys::saved())
                preferences.remove(key);
            if (table) {
                // Releasing the table may fail without stopping the rest; the cart has already
                // been emptied at this point.
                try {
                    co_await table->updateOrderId(QString());
                    co_await table->updateOrderNumber(QString());
                } catch (const std::exception&) {
                }
            }
            if (!self)
                co_return;
            m_lastLoadedOrderId.clear();
            finish();
            co_return;
        }
        // Collected aside, so an exception during conversion leaves m_items and m_originalItems
        // untouched.
        LoadedLines loaded;
        for (const auto& item : order.orderItems) {
            // A cancelled item enters neither the cart nor the comparison data, so it does not
            // look like a line removed by the cashier.
            if (item.kitchenStatus == 5) {
                qDebug().noquote() << QStringLiteral("Skipping cancelled item ") + item.itemName.value_or(QString());
                continue;
            }
            const CartItem line = convertOrderItem(item);
            // The comparison data comes from the server's item and not from the converted line. A
            // weighed item has quantity 1 in the cart, while its entry here keeps the quantity the
            // server sent.
            QJsonArray variations, extras;
            for (const auto& v : item.itemVariations)
                variations.append(QJsonObject { { QStringLiteral("name"), v.name.value_or(QString()) },
                    { QStringLiteral("variation_name"), v.variationName.value_or(QString()) } });
            for (const auto& e : item.itemExtras)
                extras.append(QJsonObject { { QStringLiteral("name"), e.name.value_or(QString()) } });
            loaded.original.insert(getItemKey(line),
                QJsonObject { { QStringLiteral("quantity"), item.quantity.value_or(0) },
                    { QStringLiteral("price"), item.price.value_or(QStringLiteral("0")) },
                    { QStringLiteral("itemId"), item.itemId ? QJsonValue(*item.itemId) : QJsonValue() },
                    { QStringLiteral("variations"), variations }, { QStringLiteral("extras"), extras } });
            loaded.items.append(line);
        }

        // The order has arrived: only now does it replace the cart and its
        // stored copy.
        for (const QString& key : StoredCartKeys::saved())
            preferences.remove(key);
        // An order without a type leaves the current service selection alone.
        if (order.orderType) {
            if (auto* selection = registry().find<ServiceSelectionController>())
                selection->selectService(mapOrderTypeToServiceType(order.orderType), false, true);
        }
        if (table) {
            TableInfoUpdate serverState { .orderNumber = order.orderSerialNo.value_or(QString()),
                .paymentStatus = int(order.paymentStatus.value_or(0)),
                .orderStatus = order.statusName.value_or(QString()),
                .statusCode = int(order.status.value_or(0)),
                .silentUpdate = true };
            co_await table->updateTableInfo(std::move(serverState));
        }
        // The table update is a second point where the controller may vanish or a newer load may
        // begin. No await follows, so the swap below runs through without being suspended.
        if (!self || load != m_loadSerial)
            co_return;
        m_originalItems = loaded.original;
        keepLineIds(loaded.items);
        m_items = loaded.items;
        if (order.cookingInstruction && !order.cookingInstruction->isEmpty())
            m_orderCookingInstruction = *order.cookingInstruction;
        // An employee id of 0 or less counts as none.
        if (order.servedByEmployeeId.value_or(0) > 0) {
            m_servedByEmployeeId = int(*order.servedByEmployeeId);
            m_servedByEmployeeName = order.servedByEmployeeName.value_or(QString());
        }
        // Reset first, so a discount of the previous order does not carry over. The order's own
        // discount needs both a type and a value above 0, and is then taken as already approved.
        m_discountType = QStringLiteral("percentage");
        m_discountValue = 0;
        m_isDiscountApproved = false;
        if (order.discountType && order.discountValue.value_or(0) > 0) {
            m_discountType = *order.discountType;
            m_discountValue = *order.discountValue;
            m_isDiscountApproved = true;
        }
        const auto packaging = parseCurrency(order.packagingChargeCurrencyPrice);
        const auto delivery = parseCurrency(order.deliveryChargeCurrencyPrice);
        if (!packaging && !delivery) {
            m_packagingCharge = 0;
            m_isManualPackagingCharge = false;
            m_deliveryCharge = 0;
            m_isManualDeliveryFee = false;
        }
        // A charge of 0 is passed as absent, because any given value, even 0, would be marked
        // manual.
        restoreChargesFromOrder(delivery.value_or(0) > 0 ? delivery : std::nullopt,
            packaging.value_or(0) > 0 ? packaging : std::nullopt);
        // A positive amount, say 25, gives waived false and the flag below true. With an amount of
        // 0 the charge counts as waived, and the flag below takes the order's own
        // serviceChargeWaived.
        m_serviceChargeWaived = !(order.serviceChargeAmount > 0);
        m_serviceChargeOnOrder = order.serviceChargeAmount > 0 ? true : order.serviceChargeWaived;
        m_serverConfirmedOffers.clear();
        for (const auto& offer : order.appliedOffers) {
            // An offer without an id could not be removed again by forgetRestoredOffer(), and one
            // without a positive amount has no discount to keep.
            if (offer.offerId && offer.discountAmount.value_or(0) > 0)
                m_serverConfirmedOffers.append(QJsonObject { { QStringLiteral("offerId"), *offer.offerId },
                    { QStringLiteral("amount"), *offer.discountAmount },
                    { QStringLiteral("name"), offer.offerName.value_or(QStringLiteral("Offer")) } });
        }
        m_kotTracking.clear();
        // A draft gets no tracking from its items. For other orders an item counts as fired only
        // with a KOT number, an item id and a kitchen status above 0.
        if (order.status != OrderStatus::Draft) {
            for (const auto& item : order.orderItems) {
                const QString kot = item.kotNo.value_or(QString());
                if (kot.isEmpty() || !item.itemId || item.kitchenStatus.value_or(0) <= 0)
                    continue;
                // Fired weighed items count as one piece, in line with the quantity of 1 that
                // convertOrderItem() gives them.
                const double fired = item.weightInfo.value_or(QString()).isEmpty() ? item.quantity.value_or(0) : 1.0;
                m_kotTracking.insert(QString::number(*item.itemId), KOTTracking { kot, fired, Clock::instance().now() });
            }
        }
        // Runs after m_items is replaced, since it works on those lines. With false it leaves the
        // tracking built above alone, which holds the server's KOT numbers.
        mergeLocalKotStatuses(QString::number(orderId), false);
        refreshItems();
        qDebug().noquote() << QStringLiteral("Order %1 loaded: %2 lines, total %3")
                                  .arg(orderId)
                                  .arg(m_items.size())
                                  .arg(totalAmount());
        // finish() would lift the suppression only after the save, so it is lifted here first.
        m_suppressAutoSave = false;
        saveCartToStorage();
        finish();
    } catch (const std::exception& e) {
        // The failure of an overtaken load is dropped, so its text does not appear over the newer
        // order.
        if (!self || load != m_loadSerial)
            co_return;
        m_errorMessage = QStringLiteral("Failed to load order details: ") + QString::fromUtf8(e.what());
        qWarning().noquote() << m_errorMessage;
        finish();
    }
}

// Loads an order from the local store. Unlike fetchOrderDetails() it passes failures on as
// exceptions and leaves the auto-save flag to its caller. The order number is taken by value, so
// the coroutine owns it across the await.
QCoro::Task<> CartController::fetchOrderDetailsOffline(QString localOrderNumber)
{
    qDebug().noquote() << QStringLiteral("Loading local order ") + localOrderNumber;
    QPointer<CartController> self(this);
    const quint64 load = ++m_loadSerial;
    try {
        auto* local = registry().find<LocalOrderService>();
        if (!local)
            throw std::runtime_error("LocalOrderService not available");
        const auto stored = local->getOfflineOrder(localOrderNumber);
        // A failed read and a missing order are told apart by the store but end in the same
        // message.
        if (!stored || !stored->has_value())
            throw std::runtime_error(QStringLiteral("Order %1 not found in local database")
                                         .arg(localOrderNumber)
                                         .toStdString());
        // Refers into the stored result, which lives in the coroutine until its end, so it stays
        // valid across the await.
        const OfflineOrder& order = **stored;
        const QJsonDocument doc = QJsonDocument::fromJson(order.orderPayload.toUtf8());
        if (!doc.isObject())
            throw std::runtime_error("the stored payload is not a JSON object");
        const QJsonObject payload = doc.object();
        QJsonValue itemsValue = payload.value(QLatin1String("items"));
        // The items may be stored as an array or as a text that contains one; both are read. Any
        // other form gives no lines.
        if (itemsValue.isString())
            itemsValue = QJsonDocument::fromJson(itemsValue.toString().toUtf8()).array();
        const QJsonArray items = itemsValue.toArray();
        const QJsonValue type = payload.value(QLatin1String("order_type"));
        // A whole number beyond the qint64 range is no order type either.
        const std::optional<qint64> typeCode
            = type.isDouble() ? VariantRead::exactInteger(type.toDouble()) : std::nullopt;
        // Only an absent or null type may take the default below. A type that is present but
        // wrong, such as the text "5", fails the load instead of being guessed at.
        if (!type.isUndefined() && !type.isNull() && !typeCode)
            throw std::runtime_error("\"order_type\" is not an integer");
        const qint64 code = typeCode.value_or(15);

        LoadedLines loaded;
        for (const QJsonValue& value : items) {
            const QJsonObject item = value.toObject();
            CartItem line;
            const QJsonValue id = item.value(QLatin1String("item_id"));
            // An id stored as a number becomes its JSON text, since the cart holds ids as strings.
            line.id = id.isString() ? id.toString() : QString::fromUtf8(OrderedJson::compact(id));
            // The product name is used only where the item name is absent or null. With neither,
            // the line's name stays empty; a name of another type fails the load.
            QJsonValue name = item.value(QLatin1String("item_name"));
            if (name.isUndefined() || name.isNull())
                name = item.value(QLatin1String("product_name"));
            if (!name.isUndefined() && !name.isNull() && !name.isString())
                throw std::runtime_error("an item name is not a text");
            line.name = name.toString();
            line.description = item.value(QLatin1String("description")).toString();
            line.coverImage = item.value(QLatin1String("cover_image")).toString();
            line.previewImage = item.value(QLatin1String("preview_image")).toString();
            line.thumbImage = item.value(QLatin1String("thumb_image")).toString();
            const QJsonValue price = item.value(QLatin1String("item_price"));
            // Accepts a number or a numeric text: 12.5 and "12.5" give the same price. A text that
            // is no number gives 0.
            const double priceValue = price.isDouble() ? price.toDouble() : price.toString().toDouble();
            line.flatPrice = CartItem::moneyText(priceValue);
            line.currencyPrice = AppConfig::currencySymbol() + line.flatPrice;
            line.addons = item.value(QLatin1String("addons")).toArray();
            const QJsonArray storedVariations = item.value(QLatin1String("item_variations")).toArray();
            const QJsonArray storedExtras = item.value(QLatin1String("item_extras")).toArray();
            line.extras = storedExtras;
            // Groups the choices by attribute: "Large" and "Extra large" under "Size" become one
            // entry "Size" with both names. An entry that lacks either key is skipped here but
            // stays in the raw list in the customizations.
            for (const QJsonValue& v : storedVariations) {
                const QJsonObject o = v.toObject();
                if (!o.contains(QLatin1String("variation_name")) || !o.contains(QLatin1String("name")))
                    continue;
                const QString attribute = o.value(QLatin1String("variation_name")).toVariant().toString();
                // toArray() returns a copy, so the extended list has to be put back under its key.
                QJsonArray names = line.variations.value(attribute).toArray();
                names.append(o.value(QLatin1String("name")));
                line.variations.insert(attribute, names);
            }
            QJsonObject& c = line.customizations;
            // Stored exactly as saved and also when empty, unlike the server lines, which leave
            // empty lists out.
            c.insert(QStringLiteral("variations"), storedVariations);
            c.insert(QStringLiteral("extras"), storedExtras);
            // Anything but an array is ignored here without failing the load.
            for (const char* key : { "combo_groups", "combo_components" }) {
                if (item.value(QLatin1String(key)).isArray())
                    c.insert(QLatin1String(key), item.value(QLatin1String(key)));
            }
            // Copied in whatever type they were saved; absent and null values leave no key behind.
            for (const char* key : { "instruction", "weight_info", "custom_item_name", "sweet_box_name",
                     "sweet_box_items" }) {
                const QJsonValue v = item.value(QLatin1String(key));
                if (!v.isUndefined() && !v.isNull())
                    c.insert(QLatin1String(key), v);
            }
            // Absent or null means no. Any other type than a flag fails the whole load, so a
            // damaged line does not slip in as an ordinary one.
            const QJsonValue open = item.value(QLatin1String("is_open_item"));
            if (!open.isUndefined() && !open.isNull() && !open.isBool())
                throw std::runtime_error("\"is_open_item\" is not a flag");
            line.isOpenItem = open.toBool(false);
            if (line.isOpenItem)
                c.insert(QStringLiteral("is_open_item"), true);
            if (item.value(QLatin1String("is_sweet_box")) == QJsonValue(true))
                c.insert(QStringLiteral("is_sweet_box"), true);
            // Each key is paired with the field it fills, so all three follow one rule: absent or
            // null leaves the field unset, while a text such as "3" fails the load.
            for (const auto& [key, field] : { std::pair { "tax_id", &line.taxId }, std::pair { "kitchen_id", &line.kitchenId },
                     std::pair { "kitchen_status", &line.kitchenStatus } }) {
                const QJsonValue v = item.value(QLatin1String(key));
                // Cut to its whole part; beyond an int it is no integer either.
                if (v.isDouble()
                    && double(VariantRead::clampedInt(v.toDouble())) == std::trunc(v.toDouble()))
                    *field = VariantRead::clampedInt(v.toDouble());
                else if (!v.isUndefined() && !v.isNull())
                    throw std::runtime_error(std::string("\"") + key + "\" is not an integer");
            }
            if (item.value(QLatin1String("kitchen_name")).isString())
                line.kitchenName = item.value(QLatin1String("kitchen_name")).toString();
            // A missing or non-numeric quantity counts as 1.
            line.quantity = item.value(QLatin1String("quantity")).toDouble(1);
            // The entry uses the converted quantity and price text, so defaults filled in above
            // are the same on both sides of a later comparison.
            loaded.original.insert(getItemKey(line),
                QJsonObject { { QStringLiteral("quantity"), line.quantity },
                    { QStringLiteral("price"), line.flatPrice }, { QStringLiteral("itemId"), line.id },
                    { QStringLiteral("variations"), storedVariations },
                    { QStringLiteral("extras"), storedExtras } });
            loaded.items.append(line);
        }

        // By now every line has been read, so a damaged payload has changed neither service, table
        // nor cart. Here the service selection and the table are required, whereas the server load
        // goes on without them.
        if (auto* selection = registry().find<ServiceSelectionController>())
            selection->selectService(mapOrderTypeToServiceType(code), false, true);
        else
            throw std::runtime_error("ServiceSelectionController not available");
        auto* table = registry().find<CartTableBinding>();
        if (!table)
            throw std::runtime_error("TableService not available");
        TableInfoUpdate localState { .orderNumber = order.localOrderNumber, .paymentStatus = 0,
            .orderStatus = order.syncStatus, .statusCode = 0, .silentUpdate = true };
        co_await table->updateTableInfo(std::move(localState));
        // While the table was updating, another load may have started; the saved cart and the
        // lines are replaced only if this one is still current.
        if (!self || load != m_loadSerial)
            co_return;
        for (const QString& key : StoredCartKeys::saved())
            Preferences::instance().remove(key);
        m_originalItems = loaded.original;
        keepLineIds(loaded.items);
        m_items = loaded.items;
        // Must come before the merge below, which with true fills the tracking again from the
        // local statuses under the local order number.
        m_kotTracking.clear();
        const QString instruction = payload.value(QLatin1String("cooking_instruction")).toString();
        if (!instruction.isEmpty())
            m_orderCookingInstruction = instruction;
        mergeLocalKotStatuses(localOrderNumber, true);
        refreshItems();
        qDebug().noquote() << QStringLiteral("Local order %1 loaded: %2 lines, total %3")
                                  .arg(localOrderNumber)
                                  .arg(m_items.size())
                                  .arg(totalAmount());
        saveCartToStorage();
        emit cartChanged();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error loading local order: ") + QString::fromUtf8(e.what());
        // Passed on with a prefix; setTableInfo() turns it into m_errorMessage.
        throw std::runtime_error("Failed to load offline order: " + std::string(e.what()));
    }
}

// Brings the cart in line with the order bound to the table. m_lastLoadedOrderId holds the server
// id or the local order number of what was loaded, which lets repeated calls leave an already
// loaded cart alone.
QCoro::Task<> CartController::setTableInfo()
{
    // The loads below suspend, so a second call can arrive in between; it returns at once and is
    // not queued.
    if (m_isLoadingOrder) {
        qDebug().noquote() << QStringLiteral("An order is already loading");
        co_return;
    }
    auto* table = registry().find<CartTableBinding>();
    // Without a table service both texts are empty, which is handled like a table with no order.
    const QString orderId = table ? table->orderId() : QString();
    const QString orderNumber = table ? table->orderNumber() : QString();
    qDebug().noquote() << QStringLiteral("setTableInfo: order \"%1\" #%2, last loaded \"%3\"")
                              .arg(orderId, orderNumber, m_lastLoadedOrderId);
    if (!orderId.isEmpty() && orderId != QLatin1String("0")) {
        // Loading the same order again would overwrite changes made in the cart since, so it is
        // repeated only when the cart is empty.
        if (m_lastLoadedOrderId == orderId && !m_items.isEmpty()) {
            qDebug().noquote() << QStringLiteral("Order already in the cart (%1 lines)").arg(m_items.size());
            co_return;
        }
        bool whole = false;
        const qint64 id = orderId.toLongLong(&whole);
        m_isLoadingOrder = true;
        QPointer<CartController> self(this);
        if (whole) {
            // Set before the await and taken back on failure, so the next call tries the order
            // again.
            m_lastLoadedOrderId = orderId;
            co_await fetchOrderDetails(id);
            if (!self)
                co_return;
            // fetchOrderDetails() does not throw for a failed load, so the error text is the only
            // sign of it here.
            if (!m_errorMessage.isEmpty())
                m_lastLoadedOrderId.clear();
        } else {
            qDebug().noquote() << QStringLiteral("Bound order id is not a number: ") + orderId;
            // Nothing is loaded for such an id and the lines stay; with the memory cleared, a
            // later call does not take them for this order.
            m_lastLoadedOrderId.clear();
        }
        m_isLoadingOrder = false;
        // Offers are worked out on the lines just loaded; an empty cart has nothing to analyse.
        if (!m_items.isEmpty()) {
            if (auto* offers = registry().find<CartOffers>())
                offers->analyzeCart();
        }
        emit cartChanged();
        co_return;
    }
    // The id "0" needs an order number and the local store. If either is missing, the call
    // continues below as if no order were bound.
    if (orderId == QLatin1String("0") && !orderNumber.isEmpty() && registry().find<LocalOrderService>()) {
        if (m_lastLoadedOrderId == orderNumber && !m_items.isEmpty())
            co_return;
        m_isLoadingOrder = true;
        // Held here for the whole local load, because fetchOrderDetailsOffline() does not set it
        // itself.
        m_suppressAutoSave = true;
        m_lastLoadedOrderId = orderNumber;
        QPointer<CartController> self(this);
        try {
            co_await fetchOrderDetailsOffline(orderNumber);
        } catch (const std::exception& e) {
            qDebug().noquote() << QString::fromUtf8(e.what());
            // The exception may arrive after the controller is gone, so this check comes before
            // the first member is written.
            if (!self)
                co_return;
            // Gives a failed local load the same visible result as a failed server load: an error
            // text and no remembered order.
            m_errorMessage = QString::fromUtf8(e.what());
            m_lastLoadedOrderId.clear();
        }
        if (!self)
            co_return;
        m_suppressAutoSave = false;
        m_isLoadingOrder = false;
        emit cartChanged();
        co_return;
    }
    // Only an order no longer bound leaves: a sale being rung up stays when
    // the screen comes back (the drawer builds it anew).
    if (m_lastLoadedOrderId.isEmpty()) {
        qDebug().noquote() << QStringLiteral("No order bound to the table; the cart keeps its %1 lines")
                                  .arg(m_items.size());
        co_return;
    }
    qDebug().noquote() << QStringLiteral("No order bound to the table; the cart starts empty");
    m_lastLoadedOrderId.clear();
    // The cart is emptied without an automatic save in between. The comparison data goes as well,
    // or the next sale would be measured against the lines of the order that left.
    m_suppressAutoSave = true;
    clearCartItems();
    m_originalItems.clear();
    m_suppressAutoSave = false;
}
