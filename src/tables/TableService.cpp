/*
 * Holds the current table or seat binding in memory, tells listeners when it changes and writes it
 * to the preferences as one JSON record. Updates change the members first, then emit the signal,
 * then store, so listeners see the new values before the write. A seat goes through the same path
 * as a table, with its table number left empty. An update that carries an order type also switches
 * the selected service.
 */
#include "TableService.h"

#include "OrderType.h"
#include "Preferences.h"
#include "SeatLabel.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"

#include <QCborMap>
#include <QDebug>

#include "OrderedJson.h"

TableService::TableService(Preferences& preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
{
}

TableService& TableService::instance()
{
    // Owned by the registry once registered; made again after a registry reset.
    static QPointer<TableService> shared;
    if (!shared)
        shared = new TableService(Preferences::instance());
    return *shared;
}

TableService& TableService::registerShared()
{
    ServiceRegistry& r = ServiceRegistry::instance();
    // The registry holds the interface, so the cast tells whether the registered binding is of
    // this class. One of another class is left in place, and the caller gets the process's
    // instance, which is then not the registered one.
    if (auto* registered = dynamic_cast<TableService*>(r.find<CartTableBinding>()))
        return *registered;
    if (r.isRegistered<CartTableBinding>()) {
        qWarning().noquote() << "[TableService] Another table binding is registered";
        return instance();
    }
    TableService& service = instance();
    r.put<CartTableBinding>(&service, { .permanent = true });
    return service;
}

QCoro::Task<> TableService::updateTableInfo(TableInfoUpdate update)
{
    // An unset field leaves its member as it was, while a set but empty text clears it; this holds
    // for the fields below too.
    if (update.tableValue)
        m_tableValue = *update.tableValue;
    if (update.floorValue)
        m_floorValue = *update.floorValue;
    // An empty number removes the table but leaves the seat alone. updateSeat relies on this: it
    // fills the seat members first and then passes an empty number through here.
    if (update.tableNumber) {
        m_tableNumber = *update.tableNumber;
        // A table and a seat are never bound together.
        if (!m_tableNumber.isEmpty()) {
            m_seatScreen.clear();
            m_seatLabel.clear();
        }
    }
    if (update.floorName)
        m_floorName = *update.floorName;
    if (update.isOccupied)
        m_isOccupied = *update.isOccupied;
    if (update.orderId)
        m_orderId = *update.orderId;
    if (update.orderNumber)
        m_orderNumber = *update.orderNumber;
    if (update.paymentStatus)
        m_paymentStatus = *update.paymentStatus;
    if (update.orderStatus)
        m_orderStatus = *update.orderStatus;
    if (update.statusCode)
        m_statusCode = *update.statusCode;
    // The service is switched before the change is announced. Without a registered selection this
    // is only logged, and the binding still takes effect.
    if (update.ordertype) {
        auto* selection = ServiceRegistry::instance().find<ServiceSelectionController>();
        const QString key = OrderType::fromValue(*update.ordertype).serviceKey();
        if (selection)
            selection->selectService(key, false, true);
        else
            qWarning().noquote() << "[TableService] No service selection to switch to " + key;
    }
    // A silent update is announced as well; it skips only the store.
    emit changed();
    if (!update.silentUpdate)
        co_await saveTableInfoToStorage();
}

QCoro::Task<> TableService::updateOrderNumber(QString orderNumber)
{
    m_orderNumber = orderNumber;
    emit changed();
    co_await saveTableInfoToStorage();
}

QCoro::Task<> TableService::updateOrderId(QString orderId)
{
    m_orderId = orderId;
    emit changed();
    co_await saveTableInfoToStorage();
}

QCoro::Task<> TableService::updateSeat(QString label, QString screen)
{
    // Set before updateTableInfo runs, because that call emits the change and stores the record,
    // and both must already include the seat.
    m_seatScreen = screen;
    m_seatLabel = label;
    // Built apart from the co_await: a braced temporary there trips GCC 12.
    TableInfoUpdate seat { .tableValue = SeatLabel::seatDisplay(screen, label),
        .floorValue = QString(), .tableNumber = QString(), .floorName = screen,
        .isOccupied = QStringLiteral("false"), .orderId = QString(), .orderNumber = QString(),
        .ordertype = OrderType(OrderType::diningTable).code() };
    co_await updateTableInfo(std::move(seat));
}

QCoro::Task<> TableService::resetAll()
{
    // The emptied values are then saved over the former record, so the storage key stays, holding
    // blank texts and zeros.
    for (QString* text : { &m_tableValue, &m_floorValue, &m_tableNumber, &m_floorName,
             &m_isOccupied, &m_orderId, &m_orderNumber, &m_orderStatus, &m_seatScreen, &m_seatLabel })
        text->clear();
    m_paymentStatus = 0;
    m_statusCode = 0;
    emit changed();
    co_await saveTableInfoToStorage();
}

QByteArray TableService::recordText() const
{
    // A QCborMap keeps its keys in the order of insertion, where a QJsonObject would sort them, so
    // the order of these calls sets the order of the text.
    QCborMap record;
    record.insert(QStringLiteral("tableValue"), m_tableValue);
    record.insert(QStringLiteral("floorValue"), m_floorValue);
    record.insert(QStringLiteral("tableNumber"), m_tableNumber);
    record.insert(QStringLiteral("floorName"), m_floorName);
    record.insert(QStringLiteral("isOccupied"), m_isOccupied);
    record.insert(QStringLiteral("orderId"), m_orderId);
    record.insert(QStringLiteral("orderNumber"), m_orderNumber);
    record.insert(QStringLiteral("paymentStatus"), m_paymentStatus);
    record.insert(QStringLiteral("orderStatus"), m_orderStatus);
    record.insert(QStringLiteral("statusCode"), m_statusCode);
    record.insert(QStringLiteral("seatScreen"), m_seatScreen);
    record.insert(QStringLiteral("seatLabel"), m_seatLabel);
    return OrderedJson::write(record);
}

QCoro::Task<> TableService::saveTableInfoToStorage()
{
    // The binding in memory stands whatever the store does.
    const QString key = QLatin1String(kStorageKey);
    if (!m_preferences.setString(key, QString::fromUtf8(recordText())))
        qWarning().noquote() << QStringLiteral("Error saving table info: ") + m_preferences.lastError();
    // Nothing is awaited here, so the write is done before the caller goes on; this statement is
    // what makes the function a coroutine.
    co_return;
}
