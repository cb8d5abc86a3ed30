import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// A white circle holding one icon, with its tooltip.
AbstractButton {
    id: button
    property string glyph
    property color glyphColor: "black"
    property string tip

    width: 28
    height: 28
    hoverEnabled: true
    ToolTip.text: button.tip
    ToolTip.visible: button.hovered

    background: Rectangle {
        radius: width / 2
        color: TC.card
        border.color: TC.border
    }
    contentItem: Text {
        text: button.glyph
        color: button.glyphColor
        font.pixelSize: 14
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
