import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// A section of an information page: a tinted icon and the title, then its
// lines of label and value (rows: a list of { label, value }).
Rectangle {
    id: card
    required property string title
    required property string icon
    required property color tint
    property var rows: []

    implicitHeight: body.implicitHeight + 40
    radius: 12
    color: TC.card
    border.color: TC.border
    border.width: 1

    Column {
        id: body
        x: 20
        y: 20
        width: card.width - 40

        Row {
            spacing: 12
            bottomPadding: 8

            Rectangle {
                width: 36
                height: 36
                radius: 8
                color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, TC.isDark ? 0.2 : 0.12)

                Text {
                    anchors.centerIn: parent
                    text: card.icon
                    color: TC.isDark ? Qt.lighter(card.tint, 1.4) : card.tint
                    font.family: "DejaVu Sans"
                    font.pixelSize: 18
                }
            }
            Label {
                objectName: "infoSectionTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                color: TC.text1
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
        }
        Repeater {
            // Each line knows whether it closes the card (no divider then).
            model: card.rows.map((line, i) => ({ label: line.label, value: line.value,
                                                 last: i === card.rows.length - 1 }))
            delegate: InfoRow {
                required property var modelData
                width: parent ? parent.width : 0
                label: modelData.label
                value: modelData.value
                showDivider: !modelData.last
            }
        }
    }
}
