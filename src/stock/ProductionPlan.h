#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One line of a production plan: a recipe, a semi-finished production item
// or a stock item, with the quantity to produce. Read strictly: a key of
// another type than its own fails the read (JsonKindError).
struct ProductionPlanItem {
    enum class Kind { Recipe, ProductionItem, RawMaterial };

    qint64 id = 0;
    std::optional<qint64> recipeId;
    std::optional<qint64> inventoryItemId;
    std::optional<qint64> productionItemId;
    std::optional<QString> recipeName;
    std::optional<QString> inventoryItemName;
    std::optional<QString> productionItemName;
    std::optional<QString> unit;
    double quantity = 0;
    std::optional<QString> notes;

    // A recipe id wins over a production item id; neither is a stock item.
    Kind kind() const;
    QString displayName() const;

    static ProductionPlanItem fromJson(const QJsonObject& json);
};

// A branch's plan of what to produce on a date. The terminal never sends
// one back: the back office owns it, the terminal replaces it whole.
struct ProductionPlan {
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    QString plannedDate; // the back office's text, read only for display
    QString status = QStringLiteral("planned");
    QList<ProductionPlanItem> items;
    std::optional<QString> notes;
    std::optional<QString> assigneeName;
    std::optional<QString> branchName;
    std::optional<QString> tenantName;
    int kotPrintCount = 0;

    bool isPending() const { return status == QLatin1String("planned"); }
    bool isCompleted() const { return status == QLatin1String("completed"); }
    bool isCancelled() const { return status == QLatin1String("cancelled"); }

    ProductionPlan copyWith(
        std::optional<int> kotPrintCount = std::nullopt, std::optional<QString> status = std::nullopt) const;

    // Throws JsonKindError on a missing id or name or a value of the wrong kind.
    static ProductionPlan fromJson(const QJsonObject& json);
};
