import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One delivery speed of the weight modal: its price and time, or "Not
// available" at half opacity.
Rectangle {
    id: speedCard
    property string title
    property var option: ({})
    property bool selected: false
    property bool pressable: false
    signal chosen()

    readonly property bool present: speedCard.option.present === true
    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: speedCard.selected ? "#FFF3E0" : "transparent"
    border.width: speedCard.selected ? 2 : 1
    border.color: speedCard.selected ? "#FF6F00" : "#BDBDBD"
    opacity: speedCard.present ? 1 : 0.5

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 2
        Label {
            text: speedCard.title
            font.pixelSize: 14
            font.bold: true
            color: "#1A1A1A"
        }
        Label {
            objectName: "speedPrice"
            text: speedCard.present ? speedCard.option.rate : "Not available"
            font.pixelSize: 13
            color: speedCard.present ? "#1A1A1A" : "#757575"
        }
        Label {
            visible: speedCard.present
            text: speedCard.option.label ?? ""
            font.pixelSize: 12
            color: "#757575"
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: speedCard.present && speedCard.pressable
        cursorShape: Qt.PointingHandCursor
        onClicked: speedCard.chosen()
    }
}
