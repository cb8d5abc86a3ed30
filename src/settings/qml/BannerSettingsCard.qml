import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// One card of the banner page: heading, an optional line, then its content.
Rectangle {
    id: card
    required property string title
    property string explanation: ""
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 40
    radius: 14
    color: TC.card
    border.color: TC.border

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 4
        Label {
            Layout.fillWidth: true
            text: card.title
            color: TC.text1
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            visible: card.explanation !== ""
            text: card.explanation
            color: TC.text2
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 10
        }
    }
}
