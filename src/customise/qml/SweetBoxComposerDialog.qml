pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Customise
import Brelvo.Shell

// The assorted sweet-box composer: the product picker on the left, the box
// with its pricing on the right.
Rectangle {
    id: composer
    objectName: "sweetBoxComposer"
    required property SweetBoxComposerController controller
    signal closeRequested()
    readonly property color accent: "#5E35B1"

    color: TC.card
    radius: 14
    implicitWidth: 1100
    implicitHeight: 820

    Connections {
        target: composer.controller
        function onCloseRequested() { composer.closeRequested() }
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        Text {
            objectName: "sweetBoxTitle"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: composer.controller.title
            color: TC.text1
            font.pixelSize: 18
            font.bold: true
        }
        ToolButton {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2715"
            ToolTip.visible: hovered
            ToolTip.text: "Close"
            onClicked: composer.closeRequested()
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: composer.controller.isLoading
        visible: running
    }

    Item {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: !composer.controller.isLoading

        Column {
            id: picker
            width: 420
            height: parent.height
            spacing: 8
            TextField {
                objectName: "sweetBoxSearch"
                width: parent.width
                placeholderText: "Search items..."
                text: composer.controller.searchText
                onTextEdited: composer.controller.searchText = text
            }
            ListView {
                objectName: "sweetBoxChips"
                width: parent.width
                height: composer.controller.categoryRows.length > 0 ? 40 : 0
                orientation: ListView.Horizontal
                spacing: 6
                clip: true
                model: KeyedRowsModel {
                    rows: composer.controller.categoryRows
                }
                delegate: Rectangle {
                    required property var row
                    height: 36
                    width: chipText.implicitWidth + 24
                    radius: 18
                    color: row.selected ? composer.accent : TC.chip
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: parent.row.name
                        color: parent.row.selected ? "white" : TC.text1
                    }
                    ExclusiveTapHandler { onTapped: composer.controller.chooseCategory(parent.row.id) }
                }
            }
            Item {
                width: parent.width
                height: parent.height - y
                BusyIndicator {
                    anchors.centerIn: parent
                    running: composer.controller.isLoadingProducts
                    visible: running
                }
                Text {
                    anchors.centerIn: parent
                    visible: !composer.controller.isLoadingProducts && composer.controller.productRows.length === 0
                    text: "No items found"
                    color: TC.text2
                }
                ListView {
                    objectName: "sweetBoxProducts"
                    anchors.fill: parent
                    visible: !composer.controller.isLoadingProducts
                    clip: true
                    model: KeyedRowsModel {
                        rows: composer.controller.productRows
                    }
                    delegate: Rectangle {
                        id: productRow
                        required property var row
                        required property int index
                        objectName: "sweetBoxProduct:" + productRow.row.name
                        width: ListView.view.width
                        height: 56
                        color: "transparent"
                        Column {
                            anchors.left: parent.left
                            anchors.leftMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            Text { text: productRow.row.name; color: TC.text1; font.bold: true; elide: Text.ElideRight; width: 320 }
                            Text { text: productRow.row.priceText; color: TC.text2; font.pixelSize: 12 }
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: productRow.row.added ? "Added" : "\u2795"
                            color: productRow.row.added ? "#2E7D32" : composer.accent
                            font.bold: true
                        }
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: TC.divider }
                        ExclusiveTapHandler { onTapped: composer.controller.addProduct(productRow.index) }
                    }
                }
            }
        }

        Column {
            id: box
            anchors.left: picker.right
            anchors.leftMargin: 20
            anchors.right: parent.right
            height: parent.height
            spacing: 8
            Text { text: "Box Name"; color: TC.text2 }
            TextField {
                objectName: "sweetBoxName"
                width: parent.width
                text: composer.controller.name
                onTextEdited: composer.controller.name = text
            }
            Text { text: composer.controller.contentsTitle; color: TC.text1; font.bold: true }
            Item {
                width: parent.width
                height: parent.height - y - pricing.height - 8
                Text {
                    anchors.centerIn: parent
                    visible: composer.controller.boxRows.length === 0
                    text: "Tap items on the left to add them"
                    color: TC.text2
                }
                ListView {
                    objectName: "sweetBoxContents"
                    anchors.fill: parent
                    clip: true
                    // Each list kept by id: an item added or its quantity changed
                    // remakes no other row, so the lists keep where they were
                    // scrolled and what is open on a row.
                    model: KeyedRowsModel {
                        rows: composer.controller.boxRows
                    }
                    delegate: Item {
                        id: itemRow
                        required property var row
                        required property int index
                        objectName: "sweetBoxRow:" + itemRow.row.name
                        width: ListView.view.width
                        height: 48
                        Text {
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - controls.width - 8
                            text: itemRow.row.name
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            color: TC.text1
                        }
                        Row {
                            id: controls
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            ToolButton { text: "\u2212"; onClicked: composer.controller.decrease(itemRow.index) }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: itemRow.row.qtyText
                                color: TC.text1
                                font.bold: true
                                ExclusiveTapHandler { onTapped: qtyDialog.openFor(itemRow.index, itemRow.row) }
                            }
                            ToolButton { text: "+"; onClicked: composer.controller.increase(itemRow.index) }
                            ComboBox {
                                objectName: "sweetBoxUnit:" + itemRow.row.name
                                popup.background: PopupFrame { radius: 4 }
                                width: 84
                                model: ["pcs", "g", "kg"]
                                currentIndex: ["pcs", "g", "kg"].indexOf(itemRow.row.unit)
                                onActivated: index => composer.controller.setUnit(itemRow.index, ["pcs", "g", "kg"][index])
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 70
                                horizontalAlignment: Text.AlignRight
                                text: itemRow.row.amountText
                                color: TC.text1
                            }
                            ToolButton {
                                text: "\u{1F5D1}"
                                ToolTip.visible: hovered
                                ToolTip.text: "Remove"
                                onClicked: composer.controller.removeItem(itemRow.index)
                            }
                        }
                    }
                }
            }
            Column {
                id: pricing
                width: parent.width
                spacing: 8
                Row {
                    spacing: 8
                    Text { anchors.verticalCenter: parent.verticalCenter; text: "Packaging Cost"; color: TC.text2 }
                    TextField {
                        objectName: "sweetBoxPackaging"
                        width: 120
                        horizontalAlignment: Text.AlignRight
                        text: composer.controller.packagingText
                        validator: RegularExpressionValidator { regularExpression: /^\d*\.?\d{0,2}$/ }
                        onTextEdited: composer.controller.packagingText = text
                    }
                }
                Row {
                    spacing: 8
                    Repeater {
                        model: [{ "label": "Auto-calculate", "fixed": false }, { "label": "Fixed price", "fixed": true }]
                        delegate: Rectangle {
                            id: modeChip
                            required property var modelData
                            readonly property bool on: composer.controller.isFixedPrice === modelData.fixed
                            width: modeText.implicitWidth + 24
                            height: 36
                            radius: 8
                            color: on ? composer.accent : TC.chip
                            Text {
                                id: modeText
                                anchors.centerIn: parent
                                text: modeChip.modelData.label
                                color: modeChip.on ? "white" : TC.text1
                            }
                            ExclusiveTapHandler { onTapped: composer.controller.isFixedPrice = modeChip.modelData.fixed }
                        }
                    }
                    TextField {
                        objectName: "sweetBoxFixedPrice"
                        visible: composer.controller.isFixedPrice
                        width: 120
                        horizontalAlignment: Text.AlignRight
                        text: composer.controller.fixedPriceText
                        validator: RegularExpressionValidator { regularExpression: /^\d*\.?\d{0,2}$/ }
                        onTextEdited: composer.controller.fixedPriceText = text
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: composer.controller.isFixedPrice
                        text: " + pkg"
                        color: TC.text2
                    }
                }
                Item {
                    width: parent.width
                    height: 48
                    Column {
                        anchors.left: parent.left
                        Text { text: "TOTAL"; color: TC.text2; font.pixelSize: 11 }
                        Text {
                            objectName: "sweetBoxTotal"
                            text: composer.controller.totalText
                            color: composer.accent
                            font.pixelSize: 20
                            font.bold: true
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        spacing: 8
                        Button { text: "Cancel"; onClicked: composer.closeRequested() }
                        FilledButton {
                            objectName: "sweetBoxConfirm"
                            text: composer.controller.confirmText
                            enabled: composer.controller.canConfirm
                            onClicked: composer.controller.confirm()
                        }
                    }
                }
            }
        }
    }

    // "Set" takes a number above 0; anything else changes nothing.
    Popup {
        id: qtyDialog
        objectName: "sweetBoxQtyDialog"
        property int row: -1
        property string itemName
        property string unit
        function openFor(index: int, entry: var): void {
            row = index
            itemName = entry.name
            unit = entry.unit
            qtyField.text = composer.controller.quantityTextOf(index)
            open()
            qtyField.forceActiveFocus()
        }
        anchors.centerIn: parent
        modal: true
        padding: 20
        background: PopupFrame { radius: 12}
        Column {
            spacing: 12
            Text {
                text: "Set Quantity \u2014 " + qtyDialog.itemName
                color: TC.text1
                font.bold: true
            }
            Row {
                spacing: 8
                TextField {
                    id: qtyField
                    width: 140
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    validator: RegularExpressionValidator { regularExpression: /^\d*\.?\d*$/ }
                }
                Text { anchors.verticalCenter: parent.verticalCenter; text: qtyDialog.unit; color: TC.text2 }
            }
            Row {
                spacing: 8
                Button { text: "Cancel"; onClicked: qtyDialog.close() }
                FilledButton {
                    text: "Set"
                    onClicked: {
                        composer.controller.setQuantityText(qtyDialog.row, qtyField.text)
                        qtyDialog.close()
                    }
                }
            }
        }
    }

    Component.onCompleted: controller.startLoad()
}
