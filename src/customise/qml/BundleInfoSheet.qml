pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Customise
import Brelvo.Shell

// What a fixed bundle contains, to confirm or cancel. "Add to Cart" closes
// the dialog first, then announces the confirmation once.
Popup {
    id: dialog
    objectName: "bundleInfoSheet"

    property string productName
    property var components: []
    signal addToCart()

    width: Math.min(480, (parent ? parent.width : 528) - 48)
    padding: 20
    modal: true
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    background: PopupFrame { radius: 16; color: "#263238" }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            Label { text: "📦"; font.pixelSize: 22 }
            Label {
                Layout.fillWidth: true
                text: dialog.productName
                color: "white"
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "bundleClose"
                onClicked: dialog.close()
                contentItem: Label {
                    text: "✕"
                    color: "white"
                    font.pixelSize: 18
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        Label { text: "Bundle Includes"; color: "#B0BEC5"; font.pixelSize: 13 }
        ListView {
            objectName: "bundleLines"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 300)
            clip: true
            spacing: 8
            model: BundleLines.linesOf(dialog.components)
            delegate: RowLayout {
                id: line
                required property var modelData
                width: ListView.view.width
                spacing: 10
                Rectangle {
                    implicitWidth: Math.max(44, chip.implicitWidth + 16)
                    implicitHeight: 26
                    radius: 13
                    color: "#FF6F00"
                    Label {
                        id: chip
                        anchors.centerIn: parent
                        text: "×" + line.modelData.quantity
                        color: "white"
                        font.bold: true
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: line.modelData.label
                    color: "white"
                    font.pixelSize: 15
                    wrapMode: Text.WordWrap
                }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: "#455A64" }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Button {
                id: cancel
                objectName: "bundleCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancel"
                font.capitalization: Font.MixedCase
                onClicked: dialog.close()
                background: Rectangle {
                    radius: 8
                    color: cancel.down ? "#37474F" : "transparent"
                    border.color: "#78909C"
                }
                contentItem: Label {
                    text: cancel.text
                    font: cancel.font
                    color: "#ECEFF1"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Button {
                id: add
                objectName: "bundleAdd"
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                text: "🛒 Add to Cart"
                font.capitalization: Font.MixedCase
                font.bold: true
                onClicked: {
                    dialog.close()
                    dialog.addToCart()
                }
                background: Rectangle { radius: 8; color: add.down ? "#E65100" : "#FF6F00" }
                contentItem: Label {
                    text: add.text
                    font: add.font
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
