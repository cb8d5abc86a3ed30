import QtQuick

// When a scheduled relayed order is due.
RelayChip {
    property string label

    objectName: "scheduledTimeChip"
    text: "Scheduled: " + label
    glyph: "\u23F0"
    tint: "#B45309"
    fill: "#FEF3C7"
    edge: "#FCD34D"
}
