pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Auth

// "Clock Out or Logout?": the two ways to end the session. A choice closes
// the sheet first; its action runs shortly after, without being awaited.
Popup {
    id: sheet
    required property UserProfileController profile
    property var logoutAction: function () { sheet.profile.logout() }
    property var clockOutAction: function () { sheet.profile.clockOut() }
    property var chosen: null

    parent: Overlay.overlay
    modal: true
    dim: true
    anchors.centerIn: parent
    width: parent ? parent.width * 0.38 : 480
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function choose(action) {
        sheet.chosen = action
        sheet.close()
    }
    onClosed: {
        if (sheet.chosen)
            sheet.profile.runAfterSheetClosed(sheet.chosen)
        sheet.chosen = null
    }

    background: PopupFrame {
        radius: 16
    }

    Column {
        width: parent.width
        spacing: 14

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            radius: 28
            color: Qt.rgba(1, 0.435, 0, 0.12)
            Text {
                anchors.centerIn: parent
                text: "\u23FB"
                color: "#FF6F00"
                font.pixelSize: 26
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Clock Out or Logout?"
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 20
            font.bold: true
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Choose the action that matches what you're doing."
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: 14
        }
        ActionCard {
            objectName: "clockOutCard"
            width: parent.width
            icon: "\u23F1"
            iconColor: "#2E7D32"
            iconBackground: "#E8F5E9"
            title: "Clock Out"
            description: "End your shift and record your working hours accurately."
            actionLabel: "Clock Out"
            buttonColor: "#2E7D32"
            onTriggered: sheet.choose(sheet.clockOutAction)
        }
        ActionCard {
            objectName: "logoutCard"
            width: parent.width
            icon: "\u21AA"
            iconColor: "#C62828"
            iconBackground: "#FFEBEE"
            title: "Logout"
            description: "Switch user or step away briefly. Clock out first if ending your shift."
            actionLabel: "Logout"
            buttonColor: "#C62828"
            onTriggered: sheet.choose(sheet.logoutAction)
        }
        Button {
            objectName: "cancelButton"
            width: parent.width
            text: "Cancel"
            flat: true
            onClicked: sheet.close()
        }
    }
}
