pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Labels
import Brelvo.Shell

// The store name, branch and address printed on labels. The boxes start
// with the texts set for labels, else the store's own; "Save" stores them
// as typed and closes once they are stored. Nothing is checked.
Popup {
    id: dialog
    objectName: "_StoreDetailsDialog"

    required property LabelPrintingController controller
    property color accent: "#FF6F00"
    property bool _saving: false

    // Puts the store's own values into the boxes; nothing is stored yet.
    function _resetToStoreInfo() {
        dialog._fill(dialog.controller.storeInfoTexts());
    }
    function _fill(texts) {
        _business.text = texts.business;
        _branch.text = texts.branch;
        _address.text = texts.address;
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    width: 420 + 2 * 24
    height: Math.min(implicitHeight, parent ? parent.height - 48 : implicitHeight)
    Material.theme: Material.Light
    Material.accent: dialog.accent
    background: PopupFrame {
        radius: 12
        color: "#FFFFFF"
    }
    Component.onCompleted: dialog._fill(dialog.controller.storeDetailsTexts())

    Connections {
        target: dialog.controller
        function onStoreDetailsSaved() {
            if (dialog._saving)
                dialog.close();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        Label {
            objectName: "storeDetailsTitle"
            text: "Store details on labels"
            font.pixelSize: 20
            font.bold: true
            color: "#1A1A1A"
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 420
            Layout.preferredHeight: fields.implicitHeight
            contentWidth: availableWidth
            clip: true
            ColumnLayout {
                id: fields
                width: 420
                spacing: 4
                Label {
                    text: "Store name"
                    color: "#616161"
                }
                TextField {
                    id: _business
                    objectName: "storeDetailsBusiness"
                    Layout.fillWidth: true
                    placeholderText: "Store name"
                }
                Label {
                    Layout.topMargin: 8
                    text: "Branch"
                    color: "#616161"
                }
                TextField {
                    id: _branch
                    objectName: "storeDetailsBranch"
                    Layout.fillWidth: true
                    placeholderText: "Branch name"
                }
                Label {
                    Layout.topMargin: 8
                    text: "Address"
                    color: "#616161"
                }
                ScrollView {
                    Layout.fillWidth: true
                    // Up to three lines, then the box scrolls.
                    Layout.preferredHeight: Math.min(_address.implicitHeight,
                        _address.topPadding + _address.bottomPadding + 3 * fontInfo.height + 4)
                    FontMetrics {
                        id: fontInfo
                        font: _address.font
                    }
                    TextArea {
                        id: _address
                        objectName: "storeDetailsAddress"
                        placeholderText: "Printed under the names; clear it for none"
                        wrapMode: TextEdit.Wrap
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "storeDetailsReset"
                text: "Reset to store info"
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: dialog.accent
                onClicked: dialog._resetToStoreInfo()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "storeDetailsCancel"
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: dialog.close()
            }
            Button {
                objectName: "storeDetailsSave"
                text: "Save"
                implicitWidth: 88
                implicitHeight: 40
                background: Rectangle {
                    radius: 6
                    color: dialog.accent
                }
                contentItem: Label {
                    text: "Save"
                    color: "#FFFFFF"
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    dialog._saving = true;
                    dialog.controller.saveStoreDetails(_business.text, _branch.text, _address.text);
                }
            }
        }
    }
}
