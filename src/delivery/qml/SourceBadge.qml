import QtQuick
import Brelvo.Delivery

// The channel an order came from, filled in the platform's colour.
RelayChip {
    id: badge
    property string source
    readonly property string kind: RelayBadges.sourceKind(badge.source)

    objectName: "sourceBadge"
    text: badge.source
    tint: RelayBadges.brandColor(badge.source)
    ink: "white"
    fill: badge.tint
    glyph: badge.kind === "web" ? "\uD83C\uDF10" : badge.kind === "app" ? "\uD83D\uDCF1" : "\uD83D\uDED2"
}
