/*
 * Works out what the cart panel shows from the cart and a set of optional callbacks, and turns
 * button presses into signals. The text and visibility getters compute on each read; an unset
 * callback reads as an empty string or false. A cartChanged goes straight on as changed, while the
 * row model follows in one queued refresh, and itemsChanged recomputes the packaging charge.
 * Nothing here observes the values behind the callbacks, so refresh() has to be called when one of
 * them changes.
 */
#include "CartPanelController.h"

#include "CartController.h"
#include "CartLineView.h"
#include "VariantRead.h"

CartPanelController::CartPanelController(CartController* cart, CartPanelPeers peers, QObject* parent)
    : QObject(parent)
    , m_cart(cart)
    , m_peers(std::move(peers))
{
    // Fills the rows at once, since the cart may already hold lines and no notification would
    // announce them.
    m_lineModel.setLines(lines());
    if (m_cart) {
        connect(m_cart, &CartController::cartChanged, this, &CartPanelController::changed);
        connect(m_cart, &CartController::cartChanged, this, &CartPanelController::scheduleLineRefresh);
        // A change of the lines changes what packaging costs.
        connect(m_cart, &CartController::itemsChanged, this, &CartPanelController::recalculatePackaging);
    }
}

QVariantList CartPanelController::lines() const
{
    QVariantList lines = m_cart ? m_cart->linesForView() : QVariantList();
    for (QVariant& line : lines) {
        // toMap() returns a copy, so the extended map has to be assigned back to the line.
        QVariantMap map = line.toMap();
        map.insert(QStringLiteral("quantityText"), smartAmount(map.value(QStringLiteral("quantity")).toDouble()));
        line = map;
    }
    return lines;
}

void CartPanelController::scheduleLineRefresh()
{
    // One change of the cart notifies several times; the list follows once.
    if (m_lineRefreshPending)
        return;
    m_lineRefreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the update, so a change arriving during setLines queues another
            // refresh instead of being dropped. With this as the context, a pending call is
            // discarded when the controller is destroyed.
            m_lineRefreshPending = false;
            m_lineModel.setLines(lines());
        },
        Qt::QueuedConnection);
}

QString CartPanelController::smartAmount(double value)
{
    if (const auto whole = VariantRead::exactInteger(value))
        return QString::number(*whole);
    // Two decimals guarantee a point, which stops the trimming before the integer digits: 99.999
    // gives "100.00", then "100.", then "100". A small negative such as -0.001 ends as "-0" and is
    // returned as "0".
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

bool CartPanelController::hasContent() const
{
    // Reward lines of the offers engine are lines of the cart too.
    return m_cart && m_cart->lineCount() > 0;
}

int CartPanelController::lastOrderedLine() const
{
    if (!m_cart)
        return -1;
    const QList<CartItem>& items = m_cart->items();
    // Searches from the end past the reward lines: with two ordered lines and a reward after them
    // the result is 1, and with reward lines alone it is -1.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (!CartLineView::isRewardLine(items[i]))
            return int(i);
    }
    return -1;
}

bool CartPanelController::captionVisible() const
{
    // Either value is enough; a table without an order number is captioned "New Order".
    return !peer(m_peers.orderNumber).isEmpty() || !peer(m_peers.tableValue).isEmpty();
}

QString CartPanelController::captionText() const
{
    const QString number = peer(m_peers.orderNumber);
    return number.isEmpty() ? QStringLiteral("New Order") : QStringLiteral("#") + number;
}

QString CartPanelController::captionTable() const
{
    return peer(m_peers.selectedService) == QLatin1String("DINEIN") ? peer(m_peers.tableValue)
                                                                     : QString();
}

bool CartPanelController::tableWithoutNumber() const
{
    // Keeps the header actions available for a chosen table while the cart is still empty.
    return !peer(m_peers.tableValue).isEmpty() && peer(m_peers.orderNumber).isEmpty();
}

bool CartPanelController::showHeaderActions() const
{
    return hasContent() || tableWithoutNumber();
}

bool CartPanelController::showOffersButton() const
{
    return showHeaderActions();
}

bool CartPanelController::offersDot() const
{
    return m_peers.hasAnyOffer && m_peers.hasAnyOffer();
}

QString CartPanelController::clearButtonText() const
{
    return m_cart && !m_cart->kotTracking().isEmpty() ? QStringLiteral("Cancel Order")
                                                      : QStringLiteral("Empty Cart");
}

bool CartPanelController::showCustomerSelector() const
{
    // An unset callback counts as not QSR, so the selector shows.
    return !(m_peers.isQsrMode && m_peers.isQsrMode());
}

bool CartPanelController::showOrderTypeSelector() const
{
    // The list is in lower case, hence toLower(): "Salon" hides the selector as "salon" does.
    return showCustomerSelector() && !retailOutletTypes.contains(peer(m_peers.outletType).toLower());
}

bool CartPanelController::isDelivery() const
{
    return peer(m_peers.selectedService) == QLatin1String("DELIVERY");
}

QString CartPanelController::deliveryAddress() const
{
    return peer(m_peers.deliveryAddress);
}

QString CartPanelController::deliveryAddressLabel() const
{
    return peer(m_peers.deliveryAddressLabel);
}

QString CartPanelController::deliveryFeeText() const
{
    return moneyFieldText(m_cart ? m_cart->deliveryCharge() : 0);
}

QString CartPanelController::packagingChargeText() const
{
    return moneyFieldText(m_cart ? m_cart->packagingCharge() : 0);
}

QString CartPanelController::loyaltyPointsText() const
{
    return pointsFieldText(m_cart ? m_cart->loyaltyRedeemPoints() : 0);
}

QString CartPanelController::addressIconForLabel(const QString& label)
{
    const QString l = label.toLower();
    // Substring tests in order, so "Home office" gives "home" and "Workshop" gives "office".
    if (l.contains(QLatin1String("home")))
        return QStringLiteral("home");
    if (l.contains(QLatin1String("office")) || l.contains(QLatin1String("work")))
        return QStringLiteral("office");
    return QStringLiteral("location");
}

QString CartPanelController::moneyFieldText(double value)
{
    // Only an exact zero leaves the field empty; 0.001 shows as "0.00".
    return value == 0 ? QString() : QString::number(value, 'f', 2);
}

QString CartPanelController::pointsFieldText(double value)
{
    if (value == 0)
        return {};
    if (const auto whole = VariantRead::exactInteger(value))
        return QString::number(*whole);
    // The zeros stay, unlike in smartAmount: 12.5 gives "12.50" here, while 12 gives "12".
    return QString::number(value, 'f', 2);
}

QString CartPanelController::syncedFieldText(
    const QString& current, bool focused, const QString& fromCart)
{
    // With "5" typed and "5.00" in the cart, the field keeps "5" while focused; a call without
    // focus returns "5.00".
    return focused || current == fromCart ? current : fromCart;
}

void CartPanelController::recalculatePackaging()
{
    if (m_cart)
        m_cart->recalculatePackagingCharge(peer(m_peers.orderTypeLabel));
}

void CartPanelController::activate()
{
    if (m_peers.startCartMirror)
        m_peers.startCartMirror();
    // Repeated on appearing because itemsChanged is the other trigger, and the order type label
    // may have changed without it.
    recalculatePackaging();
    if (m_peers.setScannerListening)
        m_peers.setScannerListening(true);
}

void CartPanelController::deactivate()
{
    // Undoes only the scanner part of activate(); the mirror is not stopped here.
    if (m_peers.setScannerListening)
        m_peers.setScannerListening(false);
}

void CartPanelController::clearPressed()
{
    // The same test as in clearButtonText(); the two must stay alike, or the label would promise
    // another action than the press starts.
    if (m_cart && !m_cart->kotTracking().isEmpty())
        emit cancelOrderRequested();
    else
        emit clearCartConfirmationRequested();
}
