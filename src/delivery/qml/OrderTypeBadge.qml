import QtQuick
import Brelvo.Delivery
import Brelvo.Shell

// Delivery or pick-up; nothing for other order types.
RelayChip {
    property int orderType: 0

    objectName: "orderTypeBadge"
    text: RelayBadges.orderTypeText(orderType)
    tint: RelayBadges.orderTypeColor(orderType)
    glyph: orderType === OrderStates.OrderTypeCode.Takeaway ? "\uD83D\uDECD" : "\uD83D\uDEF5"
}
