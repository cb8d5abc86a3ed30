#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class OffersController;

// The offers panel's view of the offers controller: the status text, which
// content shows, the cards of each section and the applied types. Holds no
// state of its own; every action goes to the offers controller.
class OffersPanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made over the one offers controller")
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString content READ content NOTIFY changed) // "loading", "empty" or "offers"
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QVariantList appliedCards READ appliedCards NOTIFY changed)
    Q_PROPERTY(QVariant bestCard READ bestCard NOTIFY changed) // a card, or undefined
    Q_PROPERTY(QVariantList availableGroups READ availableGroups NOTIFY changed)
    Q_PROPERTY(bool showGroupHeadings READ showGroupHeadings NOTIFY changed)
    Q_PROPERTY(QVariantList recommendations READ recommendations NOTIFY changed)
    Q_PROPERTY(QVariantList appliedTypes READ appliedTypes NOTIFY changed)
public:
    explicit OffersPanelController(OffersController* offers, QObject* parent = nullptr);

    QString statusText() const;
    QString content() const;
    bool isLoading() const;
    QVariantList appliedCards() const;
    QVariant bestCard() const;
    // [{"type", "title", "color", "cards"}], groups in order of first member.
    QVariantList availableGroups() const;
    bool showGroupHeadings() const { return availableGroups().size() >= 2; }
    // [{"type", "title", "message", "savingsText"}]
    QVariantList recommendations() const;
    // [{"type", "title", "color", "count"}]
    QVariantList appliedTypes() const;

    // An offer behind a coupon code sends the cashier to the coupon entry.
    Q_INVOKABLE void applyOffer(qint64 offerId);
    Q_INVOKABLE void removeOffer(qint64 offerId);
    // Sends the trimmed code; false (the text stays) when only blanks.
    Q_INVOKABLE bool applyCoupon(const QString& text);

signals:
    void changed();
    void couponCodeNeeded();

private:
    QPointer<OffersController> m_offers;
};
