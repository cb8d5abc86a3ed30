import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// The chili badge beside a menu item's name; nothing for level 0.
Rectangle {
    id: badge
    property int level: 0
    property real size: 11
    readonly property int shown: CommonViews.clampSpiceLevel(level)

    visible: shown >= 1
    implicitWidth: shown >= 1 ? glyphs.implicitWidth + 0.8 * size : 0
    implicitHeight: shown >= 1 ? glyphs.implicitHeight + 0.3 * size : 0
    color: "#FEF2F2"
    border.color: "#FECACA"
    border.width: 1
    radius: size

    Accessible.role: Accessible.StaticText
    Accessible.name: CommonViews.spiceAccessibleName(shown)

    Text {
        id: glyphs
        anchors.centerIn: parent
        text: "\uD83C\uDF36\uFE0F".repeat(badge.shown)
        font.pixelSize: badge.size
        lineHeight: 1.1
        Accessible.ignored: true
    }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && shown >= 1
    ToolTip.text: CommonViews.spiceTooltip(shown)
}
