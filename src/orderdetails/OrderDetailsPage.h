/*
 * Holds the order page's display state as plain values that QML reads through properties, each
 * group announced by one shared signal. The getters return what the last rebuild stored, apart
 * from a few small values worked out on request, so reading a property does not format the order
 * again. What the page needs from outside, such as navigation and print tracking, comes in as
 * functions through the constructor.
 */
#pragma once

#include "DraftOrderLoader.h"
#include "OrderPagePreOrders.h"
#include "PrintRecord.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class OrdersController;
class PrintTrackingService;

// The order page: shows the orders controller's selected order and nothing
// of its own. Every row the QML draws is built here from that order when it
// changes; the loading flag only switches the body.
class OrderDetailsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the order page's route")
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY bodyStateChanged)
    Q_PROPERTY(QStringList headerButtons READ headerButtons NOTIFY orderChanged)
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY orderChanged)
    Q_PROPERTY(QVariantMap statusBadge READ statusBadge NOTIFY orderChanged)
    Q_PROPERTY(QVariantList userRows READ userRows NOTIFY orderChanged)
    Q_PROPERTY(QVariantMap riderCard READ riderCard NOTIFY orderChanged)
    Q_PROPERTY(bool hasRider READ hasRider NOTIFY orderChanged)
    Q_PROPERTY(QString cancellationReason READ cancellationReason NOTIFY orderChanged)
    Q_PROPERTY(QVariantList itemRows READ itemRows NOTIFY orderChanged)
    Q_PROPERTY(bool hasOffers READ hasOffers NOTIFY orderChanged)
    Q_PROPERTY(QVariantMap offersCard READ offersCard NOTIFY orderChanged)
    Q_PROPERTY(QVariantMap offerSavings READ offerSavings NOTIFY orderChanged)
    Q_PROPERTY(QVariantList loyaltyRows READ loyaltyRows NOTIFY orderChanged)
    Q_PROPERTY(QVariantList pricingRows READ pricingRows NOTIFY orderChanged)
    Q_PROPERTY(QVariantList totalRows READ totalRows NOTIFY orderChanged)
    Q_PROPERTY(QVariantMap preOrderPanel READ preOrderPanel NOTIFY orderChanged)
    Q_PROPERTY(bool printLogShown READ printLogShown NOTIFY printLogChanged)
    Q_PROPERTY(int printCount READ printCount NOTIFY printLogChanged)
    Q_PROPERTY(QString printSerial READ printSerial NOTIFY printLogChanged)
    Q_PROPERTY(QVariantMap printCounts READ printCounts NOTIFY printLogChanged)
    Q_PROPERTY(QVariantList printItems READ printItems NOTIFY printLogChanged)
    Q_PROPERTY(OrderPagePreOrders* preOrders READ preOrders CONSTANT)

public:
    // Functions rather than values, so that the service and the currency symbol are asked for at
    // the time of each rebuild and may change during the page's life.
    struct Peers {
        // The registered print tracking service, or none.
        std::function<PrintTrackingService*()> tracking;
        // May be left empty; goBack then only clears the selection.
        std::function<void()> back;
        // May be left empty; the pricing rows are then built with an empty symbol.
        std::function<QString()> currencySymbol;
        // Replaces the whole navigation stack ("Continue Order").
        std::function<void(const QString& route)> replaceAll;
    };

    // A null controller is allowed: the page then shows no order, and its rows stay empty.
    OrderDetailsPage(OrdersController* orders, Peers peers, QObject* parent = nullptr);

    QString bodyState() const { return m_bodyState; }
    QStringList headerButtons() const { return m_headerButtons; }
    QVariantList infoRows() const { return m_infoRows; }
    QVariantMap statusBadge() const { return m_statusBadge; }
    QVariantList userRows() const { return m_userRows; }
    QVariantMap riderCard() const { return m_riderCard; }
    // Follows from the card itself, which is cleared when the order has no rider, so the two
    // cannot disagree.
    bool hasRider() const { return !m_riderCard.isEmpty(); }
    QString cancellationReason() const { return m_cancellationReason; }
    QVariantList itemRows() const { return m_itemRows; }
    bool hasOffers() const { return m_hasOffers; }
    QVariantMap offersCard() const { return m_offersCard; }
    QVariantMap offerSavings() const { return m_offerSavings; }
    QVariantList loyaltyRows() const { return m_loyaltyRows; }
    QVariantList pricingRows() const { return m_pricingRows; }
    QVariantList totalRows() const { return m_totalRows; }
    QVariantMap preOrderPanel() const { return m_preOrderPanel; }
    bool printLogShown() const { return m_printLogShown; }
    // Counts the stored records, not the worded rows, and is 0 whenever the log is not shown.
    int printCount() const { return int(m_printRecords.size()); }
    QString printSerial() const { return m_printSerial; }
    // Worked out from the records at each call, unlike the stored rows.
    QVariantMap printCounts() const;
    QVariantList printItems() const { return m_printItems; }
    OrderPagePreOrders* preOrders() const { return m_preOrderActions; }
    DraftOrderLoader* draftLoader() const { return m_draftLoader; }

    // Clears the selection, then leaves the page.
    Q_INVOKABLE void goBack();
    // The print panel's rows with their times as of now.
    Q_INVOKABLE void openPrintLog();
    // A header button other than the print log; its operation answers it.
    Q_INVOKABLE void requestAction(const QString& name);

signals:
    // Sent only when the state differs from the last one.
    void bodyStateChanged();
    // Covers all order rows at once. It is also sent when just the badge colours change with the
    // theme.
    void orderChanged();
    // Sent after every reading of the history, even an empty one, and whenever the log is opened.
    void printLogChanged();
    // "Continue Order" is never announced here, as requestAction deals with it itself.
    void actionRequested(const QString& name);

private:
    // Ends by calling readPrintHistory, so callers need not do so.
    void rebuildOrder();
    void rebuildBody();
    void readPrintHistory();

    // Turns null by itself if the controller is destroyed first, which is why each use tests it.
    QPointer<OrdersController> m_orders;
    // Must stay declared above m_draftLoader, whose initialiser reads from it.
    Peers m_peers;
    // Starts empty, so the first state that is not empty counts as a change and is announced.
    QString m_bodyState;
    QStringList m_headerButtons;
    QVariantList m_infoRows;
    QVariantMap m_statusBadge;
    QVariantList m_userRows;
    QVariantMap m_riderCard;
    QString m_cancellationReason;
    QVariantList m_itemRows;
    bool m_hasOffers = false;
    QVariantMap m_offersCard;
    QVariantMap m_offerSavings;
    QVariantList m_loyaltyRows;
    QVariantList m_pricingRows;
    QVariantList m_totalRows;
    QVariantMap m_preOrderPanel;
    bool m_printLogShown = false;
    // Empty unless the print log is shown, even if the order has a serial number.
    QString m_printSerial;
    // The source for the count, the counts by kind and the rows in m_printItems; kept so that the
    // times can be worded anew without asking the service.
    QList<PrintRecord> m_printRecords;
    // Created once in the constructor and not replaced, which the CONSTANT property relies on.
    OrderPagePreOrders* m_preOrderActions = nullptr;
    DraftOrderLoader* m_draftLoader = nullptr;
    // Holds times relative to the moment of building, so it grows stale until openPrintLog or the
    // next reading renews it.
    QVariantList m_printItems;
};
