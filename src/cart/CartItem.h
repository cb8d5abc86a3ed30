#pragma once

#include "SweetBoxItem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Product;

// Which line of the cart this is while the terminal runs: the cart panel's
// rows and dialogs follow it through changes of the line's weight, note or
// other choices, which all make up its content key. Never stored or sent,
// and no part of what the line holds: lines compare equal whatever theirs.
struct CartLineId {
    quint64 value = 0;
    bool operator==(const CartLineId&) const { return true; }
};

// One line of the cart: a menu product with the customer's choices, an open
// item, a sweet box, a returned item or a free reward line. A value; the
// cart's line list owns the lines.
struct CartItem {
    QString id;
    QString name;
    QString description;
    QString coverImage;
    QString previewImage;
    QString thumbImage;
    QString flatPrice; // unit price as decimal text
    QString currencyPrice; // display price
    QJsonArray addons; // the product's catalogue lists, not the choice
    QJsonArray extras;
    QJsonObject variations; // attribute name -> list of options
    QJsonObject customizations; // the customer's choices and the line's markers
    double quantity = 1;
    std::optional<double> weightedPrice; // replaces flatPrice as the unit price
    std::optional<QString> shortCode;
    std::optional<QString> hsnSacCode;
    std::optional<QJsonObject> taxGroup;
    std::optional<QString> taxType;
    bool isOpenItem = false; // open items and sweet boxes
    std::optional<int> taxId;
    std::optional<int> kitchenId;
    std::optional<QString> kitchenName;
    std::optional<int> orderItemId;
    std::optional<int> kitchenStatus; // 0 not sent, 1 sent
    std::optional<int> servedByEmployeeId;
    std::optional<QString> servedByEmployeeName;
    bool isReturn = false;
    std::optional<int> returnOrderItemId;
    std::optional<QString> returnReason;
    bool isDefectiveReturn = false;
    int spiceLevel = 0;
    CartLineId lineId; // given by the cart it joins

    static CartItem fromProduct(
        const Product& product, std::optional<double> priceOverride = std::nullopt);
    // The customisations are taken as the caller built them; `price` is a
    // number text.
    static CartItem fromProductWithCustomizations(
        const Product& product, const QJsonObject& customizations, const QString& price);
    static CartItem fromOpenItem(const QString& id, const QString& name,
        const std::optional<QJsonObject>& taxGroup, std::optional<int> taxId, double price);
    static CartItem fromSweetBox(const QString& boxName, bool fixedPrice,
        const QList<SweetBoxItem>& components, const QString& id, double packagingCost,
        double price);
    static CartItem fromReturnItem(const QString& itemId, const QString& itemName,
        std::optional<int> orderItemId, int quantity, double unitPrice,
        const std::optional<QString>& reason, bool defective);

    // The stored form: the 31 keys of storedKeys(), and on a return line the
    // four return keys after them.
    QJsonObject toJson() const;
    // toJson() as compact text with its keys in stored order.
    QByteArray toJsonText() const;
    static const QStringList& storedKeys();
    static const QStringList& returnKeys();
    // None, with the reason, when a required text is missing or a value has
    // the wrong kind.
    static std::optional<CartItem> fromJson(const QJsonObject& json, QString* error = nullptr);

    double numericPrice() const;
    double totalPrice() const; // rounded numericPrice x quantity
    QString formattedTotalPrice() const;

    std::optional<double> weight() const;
    bool isWeightedProduct() const;
    bool isBoxWeightVariant() const;
    std::optional<QString> boxWeightVariantName() const;
    std::optional<QString> boxWeightDisplay() const;
    std::optional<int> boxWeightVariationId() const;

    bool isSweetBox() const;
    QString sweetBoxName() const;
    QList<SweetBoxItem> sweetBoxItems() const;
    double sweetBoxPackagingCost() const;
    bool sweetBoxIsFixedPrice() const;
    QString sweetBoxInstruction() const;

    bool isRewardItem() const;
    QString customizationsSummary() const;

    static bool isWeightVariantName(const QString& text);
    // The money text of a price: two decimals.
    static QString moneyText(double value);
    // The currency symbol followed by the amount with two decimals.
    static QString currencyText(double value);

    bool operator==(const CartItem&) const = default;
};
