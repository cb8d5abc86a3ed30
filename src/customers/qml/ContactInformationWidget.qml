import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Customers

// "YOUR CONTACT DETAILS": the checkout's mobile number, kept by the one
// contact controller, so every appearance edits the same number.
Rectangle {
    id: panel
    required property ContactController controller
    readonly property color accent: "#FF6F00"
    readonly property bool dark: TC.isDark

    objectName: "contactInformationWidget"
    implicitHeight: content.implicitHeight + 24
    color: dark ? "#1E1E1E" : "#FFFFFF"

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: panel.dark ? "#3A3A3A" : "#E8E8E8"
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: panel.dark ? "#3A3A3A" : "#E8E8E8"
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Label {
                text: "✆"
                font.pixelSize: 14
                color: panel.accent
            }
            Label {
                objectName: "contactTitle"
                text: "YOUR CONTACT DETAILS"
                font.pixelSize: 13
                font.weight: Font.Bold
                color: panel.accent
            }
            Label {
                objectName: "contactRequired"
                Layout.fillWidth: true
                text: "( REQUIRED )"
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: panel.accent
                elide: Text.ElideRight
            }
        }

        Rectangle {
            objectName: "mobileBox"
            Layout.fillWidth: true
            implicitHeight: 44
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: mobileField.activeFocus ? panel.accent : (panel.dark ? "#555555" : "#BDBDBD")
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 8
                Label {
                    text: "☎"
                    font.pixelSize: 14
                    color: panel.dark ? "#BDBDBD" : "#616161"
                }
                TextField {
                    id: mobileField
                    objectName: "mobileField"
                    Layout.fillWidth: true
                    placeholderText: "Enter mobile number"
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    color: panel.dark ? "#FFFFFF" : "#1A1A1A"
                    background: Item {}
                    topPadding: 0
                    bottomPadding: 0
                    verticalAlignment: TextInput.AlignVCenter
                    text: panel.controller.mobileInput
                    onTextEdited: panel.controller.mobileInput = text
                }
            }
        }

        Label {
            objectName: "mobileMessage"
            Layout.fillWidth: true
            visible: panel.controller.mobileMessage !== ""
            text: panel.controller.mobileMessage
            font.pixelSize: 11
            color: "#D32F2F"
            wrapMode: Text.WordWrap
        }
    }
}
