/*
 * Builds the map a delivery card is drawn from, reading the order and its context without changing
 * either. card() joins the status chip, the info rows and one of two control sets: a single
 * booking button in Shiprocket mode, or a list of partner actions otherwise. The partner actions
 * split again into a quote flow and an Orkestro flow. The action codes in these maps tie a button
 * to its handler; DeliveryCourierDesk, for one, compares "book" and "cancel" by text, so renaming
 * a code here breaks the press there.
 */
#include "DeliveryOrderCards.h"

#include "AppConfig.h"
#include "DeliveryOrdersController.h"
#include "OrderNumbers.h"

#include <QStringList>

namespace {
// Colours must keep the form of # plus six hex digits, because pill() cuts off the # and puts an
// alpha value in front of the rest.
constexpr auto kDeepOrange = "#EF6C00";
constexpr auto kOrange = "#FF9800";
constexpr auto kRed = "#F44336";
constexpr auto kGreen = "#4CAF50";
constexpr auto kBlue = "#2196F3";
constexpr auto kIndigo = "#3F51B5";
constexpr auto kPurple = "#9C27B0";
constexpr auto kGrey = "#616161";

bool blank(const std::optional<QString>& text)
{
    // Text of spaces alone counts as missing, so it yields no row.
    return !text || text->trimmed().isEmpty();
}

// A pill in one colour on a 12% tint of it.
QVariantMap pill(const QString& text, const QString& colour)
{
    // Qt reads eight hex digits as alpha first: 0x1F is 31, and 31 / 255 is about 12%. "#FF9800"
    // becomes "#1FFF9800".
    return { { QStringLiteral("text"), text }, { QStringLiteral("color"), colour },
        { QStringLiteral("background"), QStringLiteral("#1F") + colour.mid(1) } };
}

QVariantMap infoRow(const QString& icon, const QString& text, const QString& link = {})
{
    return { { QStringLiteral("icon"), icon }, { QStringLiteral("text"), text },
        { QStringLiteral("link"), link } };
}

QVariantMap action(const QString& label, const QString& code, bool enabled, bool danger = false)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("action"), code },
        { QStringLiteral("enabled"), enabled }, { QStringLiteral("danger"), danger } };
}

// Callers check beforehand that the name is not blank. A blank phone drops the separator along
// with the number.
QString driverText(const std::optional<QString>& name, const std::optional<QString>& phone)
{
    QString text = QStringLiteral("Driver: ") + name.value_or(QString());
    if (!blank(phone))
        text += QStringLiteral(" · ") + *phone;
    return text;
}

QString shiprocketColour(const std::optional<QString>& status)
{
    // Static, so the table is built once. The lookup is by exact text, and a status outside the
    // table gets grey.
    static const QHash<QString, QString> colours { { QStringLiteral("delivered"), kGreen },
        { QStringLiteral("cancelled"), kRed }, { QStringLiteral("awb_pending"), kBlue },
        { QStringLiteral("booked"), kBlue }, { QStringLiteral("pickup_scheduled"), kIndigo },
        { QStringLiteral("picked_up"), kPurple }, { QStringLiteral("in_transit"), kOrange } };
    return status ? colours.value(*status, kGrey) : QString::fromLatin1(kGrey);
}

QVariantList infoRows(const Order& order, const DeliveryCardContext& context)
{
    QVariantList rows;
    if (order.customer && !blank(order.customer->name))
        rows << infoRow(QStringLiteral("person"), *order.customer->name);
    if (order.deliveryAddress) {
        QStringList parts;
        // Blank parts are left out before joining, so no stray comma appears: "12 Hill Road"
        // without a city and with post code 600001 gives "12 Hill Road, 600001".
        for (const auto& part : { order.deliveryAddress->address, order.deliveryAddress->city,
                 order.deliveryAddress->postCode })
            if (!blank(part))
                parts << *part;
        if (!parts.isEmpty())
            rows << infoRow(QStringLiteral("place"), parts.join(QStringLiteral(", ")));
    }
    // When a delivery record exists, the order's own courier fields are not read, so the two
    // sources do not mix on one card.
    if (order.delivery) {
        const orderlist::DeliverySummary& d = *order.delivery;
        QStringList courier;
        if (!blank(d.courier))
            courier << *d.courier;
        // The fee can stand alone in this row, without a courier name.
        if (d.fee)
            courier << AppConfig::moneyText(*d.fee);
        if (!courier.isEmpty())
            rows << infoRow(QStringLiteral("courier"), courier.join(QStringLiteral(" · ")));
        if (!blank(d.reference))
            rows << infoRow(QStringLiteral("ref"), QStringLiteral("Ref: ") + *d.reference);
        if (!blank(d.driverName))
            rows << infoRow(QStringLiteral("driver"), driverText(d.driverName, d.driverPhone));
        if (!blank(d.trackingUrl))
            rows << infoRow(QStringLiteral("link"), QStringLiteral("Track delivery"), *d.trackingUrl);
    } else if (!order.hasDeliverySummary && !context.shiprocketMode) {
        // Reached only for an order without a summary, outside Shiprocket mode. Here the fee
        // depends on the carrier: without a carrier name it is not shown.
        if (!blank(order.courierCarrier)) {
            QString text = *order.courierCarrier;
            if (order.courierFee)
                text += QStringLiteral(" · ") + AppConfig::moneyText(*order.courierFee);
            rows << infoRow(QStringLiteral("courier"), text);
        }
        if (!blank(order.courierDriverName))
            rows << infoRow(
                QStringLiteral("driver"), driverText(order.courierDriverName, order.courierDriverPhone));
        if (!blank(order.courierTrackingUrl))
            rows << infoRow(
                QStringLiteral("link"), QStringLiteral("Track delivery"), *order.courierTrackingUrl);
    }
    return rows;
}

QVariantList quoteActions(const Order& order, bool busy)
{
    // An absent status is treated like an empty one: there is no request to follow, so the one
    // action is asking for quotes.
    const QString status = order.courierStatus.value_or(QString());
    if (status.isEmpty())
        return { action(busy ? QStringLiteral("Requesting…") : QStringLiteral("Get courier quotes"),
            QStringLiteral("getQuotes"), !busy) };
    const QVariantMap cancel = action(QStringLiteral("Cancel"), QStringLiteral("cancelPartner"), !busy, true);
    // Choosing a quote stays enabled while a partner call runs; Cancel does not.
    if (status == QLatin1String("awaiting_quotes"))
        return { action(QStringLiteral("Choose a quote"), QStringLiteral("chooseQuote"), true), cancel };
    return { action(busy ? QStringLiteral("Checking…") : QStringLiteral("Refresh status"),
                 QStringLiteral("refresh"), !busy),
        cancel };
}

QVariantList orkestroActions(const Order& order, bool busy)
{
    const bool orkestro = order.delivery && order.delivery->provider == QLatin1String("orkestro");
    const QString status = order.delivery ? order.delivery->status : QString();
    // A cancelled or failed Orkestro delivery skips this block and gets the booking button below,
    // labelled "Book again" unless a call is running.
    if (orkestro && status != QLatin1String("cancelled") && status != QLatin1String("failed")) {
        // A successful delivery leaves nothing to refresh or cancel.
        if (status == QLatin1String("success"))
            return {};
        QVariantList actions { action(busy ? QStringLiteral("Checking…") : QStringLiteral("Refresh status"),
            QStringLiteral("refresh"), !busy) };
        // A cancellation already under way can be refreshed but not asked for twice.
        if (status != QLatin1String("cancelling"))
            actions << action(QStringLiteral("Cancel"), QStringLiteral("cancelPartner"), !busy, true);
        return actions;
    }
    const QString label = busy ? QStringLiteral("Booking…")
        : orkestro             ? QStringLiteral("Book again")
                               : QStringLiteral("Book courier");
    return { action(label, QStringLiteral("bookPartner"), !busy) };
}
}

namespace DeliveryOrderCards {

// The order of the tests is the priority: booked first, then a booking in progress, then the
// price. row may be null, hence the guard in the tests; a null row gives the plain "Book" or
// "Cancel Delivery" button.
QVariantMap bookingButton(bool booked, const DeliveryBookingRowState* row)
{
    const auto form = [](const QString& label, bool spinner, bool enabled, bool danger,
                          const QString& code) {
        return QVariantMap { { QStringLiteral("label"), label }, { QStringLiteral("spinner"), spinner },
            { QStringLiteral("enabled"), enabled }, { QStringLiteral("danger"), danger },
            { QStringLiteral("action"), code } };
    };
    if (booked)
        return row && row->cancelling
            ? form(QStringLiteral("Cancelling…"), true, false, true, QString())
            : form(QStringLiteral("Cancel Delivery"), false, true, true, QStringLiteral("cancel"));
    if (row && row->confirming)
        return form(QStringLiteral("Booking…"), true, false, false, QString());
    const QString book = QStringLiteral("book");
    // Booking does not wait for a price, so the button stays enabled while the rate loads.
    if (row && row->loading)
        return form(QStringLiteral("Book…"), false, true, false, book);
    if (row && row->rate)
        return form(QStringLiteral("Book ") + AppConfig::moneyText(*row->rate), false, true, false, book);
    return form(QStringLiteral("Book"), false, true, false, book);
}

QVariantMap courierDeliveryBadge(const Order& order, bool courierBooking)
{
    // Tested first, so a courier status on a marketplace order does not reach the badge.
    if (order.isMarketplaceOrder)
        return pill(QStringLiteral("Marketplace delivers"), QStringLiteral("#757575"));
    const QString status = order.courierStatus.value_or(QString());
    if (status.isEmpty())
        return pill(courierBooking ? QStringLiteral("Not booked") : QStringLiteral("To deliver"), kDeepOrange);
    QString label;
    if (status == QLatin1String("awaiting_quotes"))
        label = QStringLiteral("Waiting for quotes");
    else if (status == QLatin1String("accepted"))
        label = QStringLiteral("Courier booked");
    else {
        label = status;
        label.replace(QLatin1Char('_'), QLatin1Char(' '));
        // An empty status has returned above, so index 0 exists. "picked_up" becomes "Picked up".
        label[0] = label[0].toUpper();
    }
    // Blue is the default for statuses not listed below, "accepted" among them.
    QString colour = kBlue;
    if (status == QLatin1String("awaiting_quotes"))
        colour = kOrange;
    else if (status == QLatin1String("cancelled") || status == QLatin1String("failed")
        || status == QLatin1String("rejected"))
        colour = kRed;
    else if (status == QLatin1String("delivered") || status == QLatin1String("completed"))
        colour = kGreen;
    return pill(label, colour);
}

QVariantMap deliveryPartnerBadge(const Order& order, const QString& fallback)
{
    if (!order.delivery)
        return pill(fallback, kDeepOrange);
    const QString& tone = order.delivery->tone;
    // A tone other than these three shows blue, an empty one included.
    const QString colour = tone == QLatin1String("pending") ? kOrange
        : tone == QLatin1String("done")                     ? kGreen
        : tone == QLatin1String("failed")                   ? kRed
                                                            : kBlue;
    return pill(order.delivery->label, colour);
}

QVariantMap statusChip(const Order& order, const DeliveryCardContext& context)
{
    // The flag decides, not the presence of order.delivery: a flagged order without a delivery
    // shows the fallback text.
    if (order.hasDeliverySummary) {
        const QString fallback = context.shiprocketMode ? QStringLiteral("Not Booked")
            : context.courierBooking                    ? QStringLiteral("Not booked")
                                                        : QStringLiteral("To deliver");
        return deliveryPartnerBadge(order, fallback);
    }
    if (!context.shiprocketMode)
        return courierDeliveryBadge(order, context.courierBooking);
    if (!DeliveryOrdersController::isBooked(order)) {
        QVariantMap chip = pill(QStringLiteral("Not Booked"), kDeepOrange);
        // pill() has tinted the background with the text's deep orange; this replaces it with the
        // lighter orange FF9800 at the same alpha.
        chip.insert(QStringLiteral("background"), QStringLiteral("#1FFF9800"));
        return chip;
    }
    // An order can get here with an AWB code and no status; it then reads "Booked" in grey.
    return pill(order.shiprocketStatus.value_or(QStringLiteral("Booked")),
        shiprocketColour(order.shiprocketStatus));
}

QVariantList partnerActions(const Order& order, const DeliveryCardContext& context)
{
    if (!context.courierBooking || order.isMarketplaceOrder || !order.id)
        return {};
    // The order's own delivery decides the flow; the company setting counts only while the order
    // has neither a delivery nor a summary. An order whose delivery names another provider
    // therefore keeps the quote actions even when the setting is "orkestro".
    const bool orkestro = (order.delivery && order.delivery->provider == QLatin1String("orkestro"))
        || (!order.hasDeliverySummary && !order.delivery
            && context.courierProvider == QStringLiteral("orkestro"));
    return orkestro ? orkestroActions(order, context.busy) : quoteActions(order, context.busy);
}

QVariantMap card(const Order& order, const DeliveryCardContext& context)
{
    QVariantMap c;
    // -1 stands for an order without an id, so the key holds a number either way.
    c.insert(QStringLiteral("id"), order.id ? QVariant(*order.id) : QVariant(-1));
    c.insert(QStringLiteral("number"),
        QStringLiteral("#")
            + OrderNumbers::displayNumberFor(
                order.orderSerialNo, order.displayOrderNumber, order.localOrderNumber));
    c.insert(QStringLiteral("chip"), statusChip(order, context));
    c.insert(QStringLiteral("rows"), infoRows(order, context));
    c.insert(QStringLiteral("total"), order.displayTotalCurrencyPrice().value_or(QString()));
    c.insert(QStringLiteral("date"), order.orderDatetime.value_or(QString()));
    // Both keys are filled in either mode, the unused one with an empty value, so the screen can
    // read them without knowing the mode.
    if (context.shiprocketMode) {
        c.insert(QStringLiteral("booking"),
            bookingButton(DeliveryOrdersController::isBooked(order), context.row));
        c.insert(QStringLiteral("actions"), QVariantList {});
    } else {
        c.insert(QStringLiteral("booking"), QVariantMap {});
        c.insert(QStringLiteral("actions"), partnerActions(order, context));
    }
    return c;
}
}
