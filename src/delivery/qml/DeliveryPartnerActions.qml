pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The delivery-partner actions of one order as small outlined buttons.
Row {
    id: actions
    property var model: []
    signal triggered(string action)
    spacing: 6

    Repeater {
        model: actions.model
        delegate: Rectangle {
            id: action
            required property var modelData
            objectName: "partnerAction:" + action.modelData.label
            readonly property bool danger: action.modelData.danger === true
            implicitWidth: actionLabel.implicitWidth + 18
            implicitHeight: 30
            radius: 6
            color: "transparent"
            border.color: action.danger ? "#EF9A9A" : "#BDBDBD"
            opacity: action.modelData.enabled ? 1 : 0.5
            Label {
                id: actionLabel
                anchors.centerIn: parent
                text: action.modelData.label
                color: action.danger ? "#D32F2F" : "#424242"
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            MouseArea {
                anchors.fill: parent
                enabled: action.modelData.enabled === true
                cursorShape: Qt.PointingHandCursor
                onClicked: actions.triggered(action.modelData.action)
            }
        }
    }
}
