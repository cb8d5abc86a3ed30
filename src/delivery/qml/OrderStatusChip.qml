import QtQuick
import Brelvo.Delivery

// A relayed order's status; nothing for ended orders, drafts and unknown codes.
RelayChip {
    id: chip
    property int status: 0
    property bool pickUp: false

    objectName: "orderStatusChip"
    text: RelayBadges.statusText(chip.status, chip.pickUp)
    tint: RelayBadges.statusColor(chip.status)
    glyph: chip.status === 1 ? "\u23F3" : chip.status === 13 ? "\u2714" : chip.status === 10 ? "\u27A4" : "\u25CF"
}
