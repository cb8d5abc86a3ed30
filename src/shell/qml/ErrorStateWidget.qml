import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// The centred panel a list or page shows when loading failed; permission
// refusals get the access-restricted form without a retry button.
Item {
    id: panel
    property string message
    // A callback, not a signal handler: callers pass the function to run.
    property var onRetry: null
    readonly property bool restricted: CommonViews.isPermissionError(message)
    readonly property color accent: restricted ? "#D97706" : "#D32F2F"

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(panel.width > 0 ? panel.width : 360, 360)
        spacing: 12

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            radius: 32
            color: panel.restricted ? "#FEF3C7" : "#FEE2E2"
            Text {
                anchors.centerIn: parent
                text: panel.restricted ? "\u26D4" : "!"
                color: panel.accent
                font.pixelSize: 32
                font.bold: true
            }
        }
        Text {
            objectName: "errorTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: panel.restricted ? "Access Restricted" : "Unable to Load"
            color: panel.accent
            font.family: "Quicksand"
            font.pixelSize: 16
            font.bold: true
        }
        Text {
            objectName: "errorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: panel.restricted
                  ? "You don't have permission to access this section.\nContact your manager to request access."
                  : panel.message
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: 13
        }
        Button {
            id: retryButton
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !panel.restricted && typeof panel.onRetry === "function"
            text: "Try Again"
            onClicked: panel.onRetry.call(panel)
            background: Rectangle {
                implicitWidth: 120
                implicitHeight: 36
                radius: 8
                color: retryButton.down ? "#E65100" : "#FF6F00"
            }
            contentItem: Item {
                implicitWidth: children[0].implicitWidth
                implicitHeight: children[0].implicitHeight
                Row {
                    objectName: "retryLabel"
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        text: "\u21BB"
                        color: "white"
                        font.pixelSize: 14
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: "Try Again"
                        color: "white"
                        font.family: "Quicksand"
                        font.pixelSize: 14
                        font.bold: true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
