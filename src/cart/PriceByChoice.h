#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

struct Product;

// Products priced by the options chosen in their modifier groups rather
// than by a flat price. Pure rules over the product and its group maps.
class PriceByChoice {
public:
    PriceByChoice() = delete;

    static bool isActive(const QJsonValue& groupOrOption);
    static bool isGroupRequired(const QJsonValue& group);
    static bool isChoiceGroup(const QJsonValue& group);
    static int effectiveMinSelections(const QJsonValue& group);
    static std::optional<int> effectiveMaxSelections(const QJsonValue& group);
    static QJsonArray activeOptions(const QJsonValue& group);
    static QJsonArray requiredGroups(const Product& product);
    static double optionPrice(const QJsonValue& option);

    static bool isChoicePriced(
        const Product& product, std::optional<double> effectiveBasePrice = std::nullopt);
    static bool choiceListUnavailable(
        const Product& product, std::optional<double> effectiveBasePrice = std::nullopt);
    static std::optional<double> fromPrice(
        const Product& product, std::optional<double> effectiveBasePrice = std::nullopt);
    // Option details {"id", "name", "price", "extra_price",
    // "modifier_group_id"} of a chosen-option text, or none.
    static std::optional<QJsonObject> resolveSelectedOption(
        const QString& chosen, const QJsonArray& extrasCatalogue, const QJsonArray& groups);

    static bool isCandidate(const Product& product, std::optional<double> basePrice);
    static QJsonObject optionDetails(
        const QJsonObject& option, const std::optional<QJsonValue>& groupId = std::nullopt);
};
