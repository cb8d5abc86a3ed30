pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails

// "Add Comp Replacement": the reason, then the replacement item from the
// stored products.
Item {
    id: dialogs
    required property OrderCompFlow comp

    component AccentButton: Button {
        id: accent
        font.capitalization: Font.MixedCase
        font.weight: Font.DemiBold
        contentItem: Text {
            text: accent.text
            font: accent.font
            color: accent.enabled ? "white" : "#EEEEEE"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitWidth: 100
            implicitHeight: 40
            radius: 8
            color: accent.enabled ? "#FF6F00" : "#BDBDBD"
        }
    }

    OrderShade {
        host: dialogs
        objectName: "compReasonShade"
        open: dialogs.comp.reasonOpen
        dismissable: false
        OrderDialogFrame {
            objectName: "compReasonDialog"
            width: 420
            title: "Add Comp Replacement"
            closable: false
            Text {
                objectName: "compItem"
                Layout.fillWidth: true
                text: "Item: " + dialogs.comp.lineName
                color: TC.text1
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                text: "Select reason:"
                color: TC.text2
                font.pixelSize: 14
            }
            Repeater {
                model: dialogs.comp.reasons
                delegate: RadioButton {
                    required property string modelData
                    objectName: "reason:" + modelData
                    Layout.fillWidth: true
                    text: modelData
                    checked: dialogs.comp.reason === modelData
                    onClicked: dialogs.comp.chooseReason(modelData)
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Button {
                    objectName: "compCancel"
                    text: "Cancel"
                    flat: true
                    font.capitalization: Font.MixedCase
                    onClicked: dialogs.comp.cancelReason()
                }
                AccentButton {
                    objectName: "compNext"
                    text: "Next"
                    enabled: dialogs.comp.reason !== ""
                    onClicked: dialogs.comp.next()
                }
            }
        }
    }

    OrderShade {
        host: dialogs
        objectName: "replacementShade"
        open: dialogs.comp.pickerOpen
        dismissable: false
        OrderDialogFrame {
            objectName: "replacementPicker"
            width: 460
            title: "Select Replacement Item"
            closable: false
            Item {
                Layout.preferredWidth: 420
                Layout.preferredHeight: 380
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 10
                    Text {
                        objectName: "replacementCaption"
                        Layout.fillWidth: true
                        text: dialogs.comp.caption
                        color: TC.text2
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    TextField {
                        id: search
                        objectName: "replacementSearch"
                        Layout.fillWidth: true
                        placeholderText: "Search replacement item..."
                        leftPadding: 36
                        implicitHeight: 44
                        text: dialogs.comp.search
                        focus: dialogs.comp.pickerOpen
                        onTextEdited: dialogs.comp.filterProducts(search.text)
                        Text {
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\u{1F50D}"
                            font.pixelSize: 14
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        ListView {
                            id: list
                            objectName: "replacementList"
                            anchors.fill: parent
                            visible: dialogs.comp.products.length > 0
                            clip: true
                            model: dialogs.comp.products
                            ScrollBar.vertical: ScrollBar {}
                            delegate: Rectangle {
                                id: product
                                required property var modelData
                                objectName: "replacement:" + product.modelData.id
                                width: list.width
                                height: 54
                                radius: 8
                                color: product.modelData.selected ? Qt.rgba(1, 0.435, 0, 0.12) : "transparent"
                                Column {
                                    x: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 2
                                    Text {
                                        objectName: "productName"
                                        width: product.width - 24
                                        text: product.modelData.name
                                        color: TC.text1
                                        font.pixelSize: 14
                                        font.bold: product.modelData.selected
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        text: product.modelData.price
                                        color: TC.text2
                                        font.pixelSize: 12
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: dialogs.comp.selectProduct(product.modelData.id)
                                }
                            }
                        }
                        Text {
                            objectName: "pickerEmpty"
                            anchors.centerIn: parent
                            visible: dialogs.comp.products.length === 0
                            text: dialogs.comp.emptyText
                            color: TC.text2
                            font.pixelSize: 14
                        }
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Button {
                    objectName: "pickerCancel"
                    text: "Cancel"
                    flat: true
                    font.capitalization: Font.MixedCase
                    onClicked: dialogs.comp.cancelPicker()
                }
                AccentButton {
                    objectName: "compConfirm"
                    text: "Confirm"
                    enabled: dialogs.comp.canConfirm
                    onClicked: dialogs.comp.confirm()
                }
            }
        }
    }
}
