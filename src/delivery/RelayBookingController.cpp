/*
 * Loads the courier rates of one order, presents them as maps for the dialog and books the option
 * picked there. Each presented option carries a ref, which the dialog hands back and which is
 * resolved against the rates held at that moment. Loading and booking are coroutines that change
 * members and announce it with one shared signal, so bindings re-read everything together. After
 * each wait they check that the object still exists and the dialog is open before touching any
 * state.
 */
#include "RelayBookingController.h"

#include "AppSnackbar.h"
#include "MoneyRounding.h"
#include "OutletRelayController.h"
#include "ServiceRegistry.h"

#include <QPointer>

namespace {
// Any mode other than "air" reads as Surface.
QString bookingSpeedName(const QString& mode)
{
    return mode == QLatin1String("air") ? QStringLiteral("Air") : QStringLiteral("Surface");
}
}

RelayBookingController::RelayBookingController(OutletRelayApi api, qint64 orderId, QString label, QObject* parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_orderId(orderId)
    , m_label(std::move(label))
{
}

// Two decimals with the currency symbol in front, so 45.5 becomes the symbol and "45.50". Before
// rates have loaded there is no symbol to add.
QString RelayBookingController::money(double amount) const
{
    return (m_rates ? m_rates->currencySymbol : QString()) + QString::number(amount, 'f', 2);
}

// Identifies an option by group and courier id, for example "normal:12", or "normal:null" when it
// has no id. bookNow stores the same text as the booking key, so the dialog can tell which option
// is being booked by comparing the two.
QString RelayBookingController::keyOf(const CourierOption& option)
{
    return option.group + u':' + (option.courierId ? QString::number(*option.courierId) : QStringLiteral("null"));
}

// Needs loaded rates, a mode on the option and a speed chosen by the customer; if one is missing
// or the speeds agree, the result is empty and there is nothing to ask. With 40 paid and a cost of
// 65 the sentence ends by asking to collect 25.00 more; with 80 paid it tells of 15.00 to give
// back.
QString RelayBookingController::speedChangeMessage(const CourierOption& option) const
{
    if (!m_rates || !option.mode || !m_rates->customerSpeed || *m_rates->customerSpeed == *option.mode)
        return {};
    const double paid = m_rates->paidDeliveryCharge.value_or(0);
    // The fee meant for the customer goes before the courier's rate; with neither, the cost counts
    // as 0.
    const double cost = option.customerFee ? *option.customerFee : option.rate.value_or(0);
    const double difference = MoneyRounding::round(cost - paid);
    QString text = QStringLiteral("The customer chose ") + bookingSpeedName(*m_rates->customerSpeed)
        + QStringLiteral(" and paid ") + money(paid) + QStringLiteral(" for delivery. ")
        + bookingSpeedName(*option.mode) + QStringLiteral(" costs the customer ") + money(cost) + u'.';
    // Half of the smallest amount shown with two decimals. Differences within 0.005 either way
    // count as none, so floating-point residue does not produce a request to collect 0.00.
    if (difference > 0.005)
        text += QStringLiteral(" Collect ") + money(difference) + QStringLiteral(" more from the customer.");
    else if (difference >= -0.005)
        text += QStringLiteral(" There is no fee difference.");
    else
        text += QStringLiteral(" The customer paid ") + money(-difference)
            + QStringLiteral(" more than this option — refund or credit that difference.");
    return text;
}

// The label joins what is known, such as "Name · 45.00 · 3d", leaving out a missing rate or
// estimate, while the price field shows a dash for a missing rate. The question is worked out here
// in advance, so a non-empty one tells the dialog to ask before booking.
QVariantMap RelayBookingController::optionMap(const CourierOption& option, const QString& ref, const QString& kind) const
{
    QStringList parts { option.courierName };
    if (option.rate)
        parts << money(*option.rate);
    if (!option.estimatedDays.isEmpty())
        parts << option.estimatedDays + u'd';
    const bool customerChoice = m_rates && m_rates->customerSpeed && option.mode && *m_rates->customerSpeed == *option.mode;
    return { { QStringLiteral("ref"), ref }, { QStringLiteral("key"), keyOf(option) }, { QStringLiteral("kind"), kind },
        { QStringLiteral("label"), parts.join(QStringLiteral(" · ")) },
        { QStringLiteral("title"), kind == QLatin1String("air") ? QStringLiteral("Air") : QStringLiteral("Surface") },
        { QStringLiteral("price"), option.rate ? money(*option.rate) : QStringLiteral("—") },
        { QStringLiteral("deliveryLabel"), option.deliveryLabel() }, { QStringLiteral("customerChoice"), customerChoice },
        { QStringLiteral("question"), speedChangeMessage(option) } };
}

// When the group has an air or surface option, those cards stand in for the plain courier list,
// surface first. Without couriers the options stay empty and the reason explains why. The refs
// start with the group's own name, which must be "normal" or "hyperlocal" for optionOf to resolve
// them.
QVariantMap RelayBookingController::groupMap(const RateGroup& group, const QString& title, const QString& accent) const
{
    QVariantList options;
    const bool speeds = group.air || group.surface;
    if (!group.couriers.isEmpty()) {
        if (speeds) {
            if (group.surface)
                options << optionMap(*group.surface, group.group + QStringLiteral("/surface"), QStringLiteral("surface"));
            if (group.air)
                options << optionMap(*group.air, group.group + QStringLiteral("/air"), QStringLiteral("air"));
        } else {
            for (qsizetype i = 0; i < group.couriers.size(); ++i)
                options << optionMap(group.couriers.at(i), group.group + QStringLiteral("/courier/") + QString::number(i),
                    QStringLiteral("courier"));
        }
    }
    return { { QStringLiteral("title"), title }, { QStringLiteral("accent"), accent },
        { QStringLiteral("available"), !group.couriers.isEmpty() }, { QStringLiteral("speeds"), speeds },
        { QStringLiteral("reason"), group.reason.isEmpty() ? QStringLiteral("Not available for this order") : group.reason },
        { QStringLiteral("options"), options } };
}

QVariantList RelayBookingController::groups() const
{
    if (!anyCourier())
        return {};
    // anyCourier() is true only with rates loaded, which is what allows the dereference here.
    return { groupMap(m_rates->normal, QStringLiteral("Standard Delivery"), QStringLiteral("#1565C0")),
        groupMap(m_rates->hyperlocal, QStringLiteral("Hyperlocal Delivery"), QStringLiteral("#5C6BC0")) };
}

// The counterpart of groups(): it has lines only when rates are loaded and no courier was found,
// so the two are never filled together. A group without a reason adds no line.
QStringList RelayBookingController::reasons() const
{
    QStringList lines;
    if (!m_rates || anyCourier())
        return lines;
    for (const RateGroup* g : { &m_rates->normal, &m_rates->hyperlocal }) {
        if (!g->reason.isEmpty())
            lines << (g->group == QLatin1String("normal") ? QStringLiteral("Standard") : QStringLiteral("Hyperlocal"))
                    + QStringLiteral(": ") + g->reason;
    }
    return lines;
}

// Accepts "normal/air", "hyperlocal/surface" or "normal/courier/2", the forms groupMap produces.
// Missing parts read as empty text and match nothing. The last number is a position in the current
// courier list, so it is bounds-checked and holds only for the rates it was made from.
std::optional<CourierOption> RelayBookingController::optionOf(const QString& ref) const
{
    if (!m_rates)
        return std::nullopt;
    const QStringList parts = ref.split(u'/');
    const RateGroup* group = parts.value(0) == QLatin1String("normal") ? &m_rates->normal
        : parts.value(0) == QLatin1String("hyperlocal")                ? &m_rates->hyperlocal
                                                                       : nullptr;
    if (!group)
        return std::nullopt;
    if (parts.value(1) == QLatin1String("air"))
        return group->air;
    if (parts.value(1) == QLatin1String("surface"))
        return group->surface;
    bool ok = false;
    const int index = parts.value(2).toInt(&ok);
    if (parts.value(1) == QLatin1String("courier") && ok && index >= 0 && index < group->couriers.size())
        return group->couriers.at(index);
    return std::nullopt;
}

QCoro::Task<> RelayBookingController::loadRatesNow()
{
    // The dialog's page may destroy this object during the wait. The pointer then turns null, and
    // it must be tested before m_closed, which is itself a member.
    QPointer<RelayBookingController> self(this);
    m_loading = true;
    m_loadError.clear();
    emit changed();
    auto fetching = m_api.fetchDeliveryRates(m_orderId);
    const auto result = co_await std::move(fetching);
    if (!self || m_closed)
        co_return;
    m_loading = false;
    // A failed reload sets the error but leaves earlier rates in place.
    if (result.success && result.data)
        m_rates = result.data;
    else
        m_loadError = result.message.isEmpty() ? QStringLiteral("Could not load courier rates") : result.message;
    emit changed();
}

// The ref is taken by value because the coroutine outlives the call that passed it; a reference
// could dangle after the wait.
QCoro::Task<> RelayBookingController::bookNow(QString ref)
{
    if (m_closed || booking())
        co_return;
    std::optional<CourierOption> option;
    // "auto" skips the lookup and sends the "normal" group without courier id or rate. Any other
    // ref that does not resolve ends the call with nothing sent.
    if (ref != QLatin1String("auto")) {
        option = optionOf(ref);
        if (!option)
            co_return;
    }
    QPointer<RelayBookingController> self(this);
    // A non-empty key is what booking() reports, so it must be set before the wait to turn away a
    // second press.
    m_bookingKey = option ? keyOf(*option) : QStringLiteral("auto");
    m_bookingError.clear();
    emit changed();
    auto sending = m_api.bookDelivery(m_orderId, option ? option->courierId : std::nullopt,
        option ? option->group : QStringLiteral("normal"), option ? option->rate : std::nullopt);
    const auto result = co_await std::move(sending);
    if (!self || m_closed)
        co_return;
    if (result.success) {
        AppSnackbar::instance().showTitled(
            QStringLiteral("success"), QStringLiteral("Delivery booked"), QStringLiteral("Delivery booked for ") + m_label, 3000);
        auto& registry = ServiceRegistry::instance();
        // The reconcile task is started but not awaited, so the dialog closes without waiting for
        // the order list to refresh.
        if (registry.isRegistered<OutletRelayController>())
            auto reconciling = registry.find<OutletRelayController>()->reconcile();
        m_booked = true;
        // The key is left set after success, so another book call is still refused. Nothing
        // touches the object after this signal, since a listener may close the dialog and delete
        // it.
        emit bookedDone();
        co_return;
    }
    // Clearing the key allows another try after a failure.
    m_bookingKey.clear();
    m_bookingError = result.message.isEmpty() ? QStringLiteral("Could not book delivery") : result.message;
    emit changed();
}
