pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails

// "Order Items": the header of the three columns and one row per line, in
// the order the back office sent them; the page scrolls, not this list.
ColumnLayout {
    id: section
    property var rows: []
    property OrderCompFlow comp: null
    readonly property int builtWithThePage: 12
    objectName: "itemsSection"
    spacing: 12

    function openLineMenu(key: string, button: Item) {
        const at = button.mapToItem(section, 0, button.height)
        lineMenu.x = at.x - lineMenu.width + button.width
        lineMenu.y = at.y
        lineMenu.lineKey = key
        menuFor.openFor(key)
        lineMenu.open()
    }

    // Kept by line: a reloaded order makes only the rows that changed.
    KeyedRowsModel {
        id: lineRows
        keyField: "key"
        rows: section.rows
    }

    // The one line menu, open for a line: it follows its line through a
    // reload and goes, saying so, with it.
    RowPopup {
        id: menuFor
        model: lineRows
        keyRoleName: "rowKey"
        onRowGone: {
            lineMenu.close()
            AppSnackbar.warning("This item is no longer in the order")
        }
    }
    Menu {
        id: lineMenu
        objectName: "lineMenu"
        background: PopupFrame { implicitWidth: 200 }
        property string lineKey
        onClosed: menuFor.close()
        MenuItem {
            objectName: "menuComp"
            text: "\u{1F381}  Add Comp Replacement"
            onTriggered: {
                const row = lineRows.rowFor(lineMenu.lineKey)
                if (row !== undefined)
                    section.comp.openComp(row.line)
            }
        }
    }

    RowLayout {
        spacing: 10
        Text {
            text: "\u{1F9FE}"
            color: "#FF6F00"
            font.pixelSize: 20
        }
        Text {
            text: "Order Items"
            color: TC.text1
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: itemsColumn.implicitHeight
        radius: 12
        color: TC.card
        border.color: TC.border
        clip: true
        ColumnLayout {
            id: itemsColumn
            width: parent.width
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 12
                spacing: 12
                Text {
                    Layout.preferredWidth: 70
                    text: "Qty"
                    color: TC.text2
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    Layout.fillWidth: true
                    text: "Item"
                    color: TC.text2
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Text {
                    Layout.preferredWidth: 90
                    text: "Price"
                    color: TC.text2
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignRight
                }
            }
            Column {
                Layout.fillWidth: true
                Repeater {
                    model: lineRows
                    delegate: Column {
                        id: line
                        required property var row
                        required property string rowKey
                        required property int index
                        width: parent.width
                        topPadding: 0
                        Rectangle {
                            width: line.width
                            height: 1
                            color: TC.divider
                        }
                        // The first rows are built with the page; the rest, out of
                        // sight below them, right after its first frame.
                        Item {
                            id: lineSlot
                            // The line menu of a line that may get a free replacement.
                            readonly property bool menu: section.comp !== null && section.comp.compLines[line.index] === true
                            width: line.width
                            height: rowLoader.status === Loader.Ready ? rowLoader.implicitHeight + 24 : 60
                            ToolButton {
                                id: moreButton
                                objectName: "moreOptions:" + line.index
                                visible: lineSlot.menu
                                x: line.width - width - 4
                                y: 8
                                width: 32
                                height: 32
                                text: "\u22EE"
                                font.pixelSize: 18
                                Material.foreground: TC.text2
                                ToolTip.visible: hovered
                                ToolTip.text: "More options"
                                // The section owns the menu: a reload may remove this row.
                                onClicked: section.openLineMenu(line.rowKey, moreButton)
                            }
                            Loader {
                                id: rowLoader
                                x: 12
                                y: 12
                                asynchronous: line.index >= section.builtWithThePage
                                Component.onCompleted: rowLoader.setSource("OrderItemRow.qml",
                                    { objectName: "itemRow:" + line.index, row: line.row, width: line.width - 24 })
                                onLoaded: {
                                    rowLoader.item.width = Qt.binding(() => line.width - (lineSlot.menu ? 60 : 24))
                                    rowLoader.item.row = Qt.binding(() => line.row)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
