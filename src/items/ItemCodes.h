#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The back office's item codes by name, with the numbers they travel as.
// QML reads the same names (ItemCodes.ItemType.Veg).
namespace ItemCodes {
Q_NAMESPACE
QML_ELEMENT

// An item's food type ("item_type").
enum class ItemType : int {
    Veg = 5,
    NonVeg = 10,
};
Q_ENUM_NS(ItemType)

// An item's status, and the back office's yes and no for its flags.
enum class ItemStatus : int {
    Active = 5,
    Inactive = 10,
};
Q_ENUM_NS(ItemStatus)

// The code's number on the wire.
constexpr int wire(ItemType type)
{
    return static_cast<int>(type);
}

constexpr int wire(ItemStatus status)
{
    return static_cast<int>(status);
}
} // namespace ItemCodes
