pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Brelvo.Shell

// A titled card: the icon in the accent orange, the title, then its rows
// 16 apart and whatever else the section puts below them.
Rectangle {
    id: card
    property string title
    property string icon
    property var rows: []
    property var badge: null
    default property alias content: extra.data
    implicitHeight: body.implicitHeight + 40
    radius: 16
    color: TC.card
    border.color: TC.border

    ColumnLayout {
        id: body
        x: 20
        y: 20
        width: card.width - 40
        spacing: 0
        RowLayout {
            spacing: 10
            Text {
                text: card.icon
                color: "#FF6F00"
                font.pixelSize: 20
            }
            Text {
                Layout.fillWidth: true
                text: card.title
                color: TC.text1
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
        Item { implicitHeight: 20 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 16
            Repeater {
                model: card.rows
                delegate: OrderInfoRow {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.topMargin: modelData.gapBefore ? 16 : 0
                    label: modelData.label
                    value: modelData.value !== undefined ? modelData.value : ""
                    badge: modelData.badge ? card.badge : null
                }
            }
        }
        ColumnLayout {
            id: extra
            Layout.fillWidth: true
            spacing: 8
        }
    }
}
