#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "CartController.h"
#include "CartLineDialogs.h"
#include "CartLinesModel.h"

// What the panel reads of its neighbours (table binding, order type,
// offers, store configuration) and the peripherals it switches; the
// composition root fills it and calls refresh() when one of them changes.
struct CartPanelPeers {
    std::function<QString()> orderNumber;
    std::function<QString()> tableValue;
    std::function<QString()> selectedService; // "TAKEAWAY", "DELIVERY", "DINEIN", "POS"
    std::function<QString()> orderTypeLabel; // delivery, takeaway, dine_in
    std::function<QString()> deliveryAddress;
    std::function<QString()> deliveryAddressLabel;
    std::function<bool()> hasAnyOffer; // available or applied
    std::function<bool()> isQsrMode;
    std::function<QString()> outletType;
    std::function<void()> startCartMirror;
    std::function<void(bool)> setScannerListening;
};

// The frame of the selling screen's cart column: header caption, the
// header buttons, which selectors show, the delivery address box, and
// whether the lines or the empty view fill the body.
class CartPanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the composition root")
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(CartLinesModel* lineModel READ lineModel CONSTANT)
    // The weight, instruction and served-by dialogs of the lines.
    Q_PROPERTY(CartLineDialogs* lineDialogs READ lineDialogs CONSTANT)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY changed)
    // The last line the cashier put in (-1: none), not the offers' free
    // lines: the panel keeps it in view.
    Q_PROPERTY(int lastOrderedLine READ lastOrderedLine NOTIFY changed)
    Q_PROPERTY(bool captionVisible READ captionVisible NOTIFY changed)
    Q_PROPERTY(QString captionText READ captionText NOTIFY changed)
    Q_PROPERTY(QString captionTable READ captionTable NOTIFY changed)
    Q_PROPERTY(bool showHeaderActions READ showHeaderActions NOTIFY changed)
    Q_PROPERTY(bool showOffersButton READ showOffersButton NOTIFY changed)
    Q_PROPERTY(bool offersDot READ offersDot NOTIFY changed)
    Q_PROPERTY(QString clearButtonText READ clearButtonText NOTIFY changed)
    Q_PROPERTY(bool showCustomerSelector READ showCustomerSelector NOTIFY changed)
    Q_PROPERTY(bool showOrderTypeSelector READ showOrderTypeSelector NOTIFY changed)
    Q_PROPERTY(bool isDelivery READ isDelivery NOTIFY changed)
    Q_PROPERTY(QString deliveryAddress READ deliveryAddress NOTIFY changed)
    Q_PROPERTY(QString deliveryAddressLabel READ deliveryAddressLabel NOTIFY changed)
    Q_PROPERTY(QString addressIcon READ addressIcon NOTIFY changed)
    Q_PROPERTY(QString deliveryFeeText READ deliveryFeeText NOTIFY changed)
    Q_PROPERTY(QString packagingChargeText READ packagingChargeText NOTIFY changed)
    Q_PROPERTY(QString loyaltyPointsText READ loyaltyPointsText NOTIFY changed)
public:
    static inline const QStringList retailOutletTypes { QStringLiteral("salon"),
        QStringLiteral("apparel"), QStringLiteral("dry_fruit_shop"),
        QStringLiteral("grocery_store"), QStringLiteral("electronics_store") };

    CartPanelController(CartController* cart, CartPanelPeers peers, QObject* parent = nullptr);

    QVariantList lines() const;
    // The same lines, updated row by row (what the panel's list shows).
    CartLinesModel* lineModel() { return &m_lineModel; }
    CartLineDialogs* lineDialogs() { return &m_lineDialogs; }
    bool hasContent() const;
    int lastOrderedLine() const;
    bool captionVisible() const;
    QString captionText() const; // "#123" or "New Order"
    QString captionTable() const; // the table after " | " on a dine-in order
    bool showHeaderActions() const;
    bool showOffersButton() const;
    bool offersDot() const;
    QString clearButtonText() const; // "Cancel Order" once a KOT was fired
    bool showCustomerSelector() const;
    bool showOrderTypeSelector() const;
    bool isDelivery() const;
    QString deliveryAddress() const;
    QString deliveryAddressLabel() const;
    QString addressIcon() const { return addressIconForLabel(deliveryAddressLabel()); }
    QString deliveryFeeText() const;
    QString packagingChargeText() const;
    QString loyaltyPointsText() const;

    // Quantities and line amounts: 12 -> "12", 12.5 -> "12.5", 0.001 -> "0".
    static QString smartAmount(double value);
    // "home", "office" or "location".
    static QString addressIconForLabel(const QString& label);
    // Empty for 0, else two decimals.
    static QString moneyFieldText(double value);
    // Empty for 0, a whole number bare, else two decimals.
    static QString pointsFieldText(double value);
    // What a field shows after a cart notification: the typed text stays
    // while the field has the focus, and an equal text is not replaced.
    Q_INVOKABLE static QString syncedFieldText(
        const QString& current, bool focused, const QString& fromCart);

    // The panel appears (mirror started, packaging recomputed, scanning on)
    // and goes (scanning off).
    Q_INVOKABLE void activate();
    Q_INVOKABLE void deactivate();
    // The clear button: cancel flow once a KOT went out, else the confirmation.
    Q_INVOKABLE void clearPressed();
    Q_INVOKABLE void openOffers() { emit offersPanelRequested(); }
    Q_INVOKABLE void selectAddress() { emit addressSelectionRequested(); }

    CartController* cart() const { return m_cart; }

public slots:
    void refresh() { emit changed(); }

signals:
    void changed();
    void cancelOrderRequested();
    void clearCartConfirmationRequested();
    void offersPanelRequested();
    void addressSelectionRequested();

private:
    QString peer(const std::function<QString()>& f) const { return f ? f() : QString(); }
    bool tableWithoutNumber() const;
    void recalculatePackaging();
    void scheduleLineRefresh();

    QPointer<CartController> m_cart;
    CartPanelPeers m_peers;
    CartLinesModel m_lineModel;
    CartLineDialogs m_lineDialogs { m_cart, &m_lineModel };
    bool m_lineRefreshPending = false;
};
