import QtQuick
import Brelvo.Delivery

// Delivery or pick-up; nothing for other order types.
RelayChip {
    property int orderType: 0

    objectName: "orderTypeBadge"
    text: RelayBadges.orderTypeText(orderType)
    tint: RelayBadges.orderTypeColor(orderType)
    glyph: orderType === 10 ? "\uD83D\uDECD" : "\uD83D\uDEF5"
}
