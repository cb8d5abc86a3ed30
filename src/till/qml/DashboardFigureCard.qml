import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// One figure: an icon on a tinted square and the title on one line, the
// value under it in large type, shrunk to fit rather than wrapped.
Rectangle {
    id: card
    property string key
    property string title
    property string value
    property string glyph: "●"
    property color tint: "#FF6F00"

    objectName: key + "Card"
    implicitHeight: 112
    radius: 12
    color: TC.card
    border.color: TC.border

    Row {
        id: titleRow
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 10
        Rectangle {
            width: 32
            height: 32
            radius: 8
            color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.12)
            Label {
                anchors.centerIn: parent
                text: card.glyph
                color: card.tint
                font.pixelSize: 16
            }
        }
        Label {
            objectName: card.key + "Title"
            width: titleRow.width - 42
            anchors.verticalCenter: parent.verticalCenter
            text: card.title
            elide: Text.ElideRight
            color: TC.text2
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
    Label {
        objectName: card.key + "Value"
        x: 14
        anchors.top: titleRow.bottom
        anchors.topMargin: 10
        width: parent.width - 28
        height: 40
        text: card.value
        color: TC.text1
        font.pixelSize: 26
        font.bold: true
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
    }
}
