import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// One on/off setting: icon, title, description and its switch.
Rectangle {
    id: card
    required property string icon
    required property string title
    required property string description
    required property bool checked
    signal toggled(bool on)

    width: 330
    implicitHeight: row.implicitHeight + 28
    radius: 12
    color: TC.card
    border.color: card.checked ? "#FF6F00" : TC.border

    RowLayout {
        id: row
        x: 14
        y: 14
        width: card.width - 28
        spacing: 12
        Text {
            Layout.alignment: Qt.AlignTop
            text: card.icon
            font.pixelSize: 22
            color: TC.text1
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                Layout.fillWidth: true
                text: card.title
                color: TC.text1
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
            }
            Label {
                Layout.fillWidth: true
                text: card.description
                color: TC.text2
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
        }
        Switch {
            objectName: "switch:" + card.title
            Layout.alignment: Qt.AlignTop
            checked: card.checked
            onToggled: card.toggled(checked)
        }
    }
}
