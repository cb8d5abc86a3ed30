#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// A product an offer gives free.
struct CartOfferFreeItem {
    Q_GADGET
    Q_PROPERTY(qint64 itemId MEMBER itemId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int quantity MEMBER quantity)
public:
    qint64 itemId = 0; // the menu product id
    QString name;
    int quantity = 0;

    // Nothing, with the reason in error, when a value has the wrong kind.
    static std::optional<CartOfferFreeItem> fromJson(
        const QJsonObject& json, QString* error = nullptr);
};

// An offer as it meets the cart: proposed by the back office or the offline
// engine, chosen by the cashier, or applied. Offers are the same offer when
// their ids are equal, whatever else differs.
struct CartOffer {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(double savingsAmount MEMBER savingsAmount)
    Q_PROPERTY(double totalBenefit MEMBER totalBenefit)
    Q_PROPERTY(QString displayText MEMBER displayText)
    Q_PROPERTY(QString userMessage MEMBER userMessage)
    Q_PROPERTY(bool stackable MEMBER stackable)
public:
    qint64 id = 0;
    QString name;
    QString type; // an offer kind: "percentage", "combo", "bogo", ...
    double savingsAmount = 0; // the order-level discount of discount and combo kinds
    QList<CartOfferFreeItem> freeItems;
    double totalBenefit = 0;
    QString displayText;
    QString userMessage;
    bool stackable = true;
    std::optional<double> discountValue; // the configured rate or amount

    // One offer object of the back office's answers. Nothing, with the
    // reason in error, when a present value has the wrong kind: the caller
    // then distrusts the whole answer.
    static std::optional<CartOffer> fromJson(const QJsonObject& json, QString* error = nullptr);

    // A kind that takes money off the order (any letter case).
    bool isDiscountOffer() const;
    // Kinds by what they do to the cart; any letter case.
    static bool isDiscountKind(const QString& type);
    static bool isComboKind(const QString& type);
    static bool isFreeItemKind(const QString& type);
};

Q_DECLARE_METATYPE(CartOffer)
