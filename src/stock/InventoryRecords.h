#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// The back office's inventory page, read strictly: a key holding another
// type than its own makes its record unreadable (InventoryReadError). An
// unreadable item is skipped and logged; an unreadable key of the page
// itself fails the page. Absent and null keys take their defaults. Only
// what the low-stock alerts use is held.

class InventoryReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One stock row of an item.
struct Inventory {
    qint64 id = 0;
    QString currentStock = QStringLiteral("0"); // the sent value's text form

    static Inventory fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// The item's own category, not the menu's.
struct InventoryCategory {
    qint64 id = 0;
    QString name;

    static InventoryCategory fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// One pagination link; read for its types, nothing of it held.
struct InventoryLink {
    static void check(const QJsonObject& json);
};

struct InventoryItem {
    qint64 id = 0;
    QString name;
    std::optional<qint64> itemId;
    QString minStockLevel = QStringLiteral("0");
    QList<Inventory> inventory;
    InventoryCategory category;

    // The sum of the rows' stock; text that is no number counts 0.
    double currentStockLevel() const;
    // The minimum as a number; text that is no number counts 0.
    double minimumLevel() const;
    // Below its minimum; an item without stock rows never is.
    bool isLow() const;

    static InventoryItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// One page of the paginated item list (the answer body itself).
struct InventoryResponse {
    QList<InventoryItem> data;

    static InventoryResponse fromJson(const QJsonObject& json);
};

// A decimal written as text; 0 when it does not read as one.
double inventoryDecimal(const QString& text);
// A number the way the alerts' console lines write it: 5 -> "5.0", 3.5 -> "3.5".
QString inventoryNumberText(double value);
