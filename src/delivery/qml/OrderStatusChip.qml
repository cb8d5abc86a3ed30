import QtQuick
import Brelvo.Delivery
import Brelvo.Shell

// A relayed order's status; nothing for ended orders, drafts and unknown codes.
RelayChip {
    id: chip
    property int status: 0
    property bool pickUp: false

    objectName: "orderStatusChip"
    text: RelayBadges.statusText(chip.status, chip.pickUp)
    tint: RelayBadges.statusColor(chip.status)
    glyph: chip.status === OrderStates.OrderStatus.Pending ? "\u23F3"
        : chip.status === OrderStates.OrderStatus.Delivered ? "\u2714"
        : chip.status === OrderStates.OrderStatus.OutForDelivery ? "\u27A4" : "\u25CF"
}
