import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// The courier aggregator's book-or-cancel button of one order; its form
// comes from the controller.
Rectangle {
    id: button
    property var model: ({})
    signal book()
    signal cancel()

    readonly property color accent: button.model.danger ? "#B00020" : "#FF6F00"
    readonly property bool active: button.model.enabled === true
    implicitWidth: row.implicitWidth + 20
    implicitHeight: 32
    radius: 8
    color: Qt.rgba(accent.r, accent.g, accent.b, 0.10)
    border.color: Qt.rgba(accent.r, accent.g, accent.b, active ? 0.6 : 0.25)
    opacity: active || button.model.spinner === true ? 1 : 0.5

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Item {
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
            Spinner {
                anchors.centerIn: parent
                visible: button.model.spinner === true
                size: 14
                color: button.accent
            }
            Label {
                anchors.centerIn: parent
                visible: button.model.spinner !== true
                text: button.model.danger ? "\u2715" : "\u{1F69A}"
                color: button.accent
                font.pixelSize: 12
            }
        }
        Label {
            objectName: "bookButtonLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.model.label ?? ""
            color: button.accent
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.active
        cursorShape: Qt.PointingHandCursor
        onClicked: button.model.action === "cancel" ? button.cancel() : button.book()
    }
}
