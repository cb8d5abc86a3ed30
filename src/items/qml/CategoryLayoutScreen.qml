pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Brelvo.Items
import Brelvo.Shell

// The device's category layout page: which bars the selling screen shows,
// and the category order, set by dragging in a preview of the bars.
Rectangle {
    id: page
    required property CategoryLayoutController controller
    signal closeRequested

    property int dragFrom: -1
    property point dragPoint
    property string dragName: ""

    // Window coordinates of the pointer to the drop position in a list;
    // -1 when the pointer is not over it.
    function dropIndex(list: ListView, pagePoint: point, horizontal: bool): int {
        if (!list.visible)
            return -1
        const p = list.mapFromItem(page, pagePoint.x, pagePoint.y)
        if (p.x < 0 || p.y < 0 || p.x > list.width || p.y > list.height)
            return -1
        const cx = p.x + list.contentX
        const cy = p.y + list.contentY
        const at = list.indexAt(cx, cy)
        if (at >= 0)
            return at > page.dragFrom ? at + 1 : at
        return (horizontal ? cx : cy) <= 0 ? 0 : list.count
    }
    function beginDrag(index: int, name: string, pagePoint: point) {
        dragFrom = index
        dragName = name
        dragPoint = pagePoint
    }
    function endDrag(pagePoint: point) {
        if (dragFrom < 0)
            return
        let to = dropIndex(strip, pagePoint, true)
        if (to < 0)
            to = dropIndex(side, pagePoint, false)
        const from = dragFrom
        dragFrom = -1
        if (to >= 0 && to !== from)
            controller.reorder(from, to)
    }

    // Kept by category, one list for both previews: a drop moves its row
    // and makes no other entry again, so a scrolled strip stays where it was.
    KeyedRowsModel {
        id: categoryRows
        keyField: "key"
        rows: page.controller.categories
    }

    color: TC.page
    focus: true
    Keys.onEscapePressed: page.closeRequested()

    Binding {
        target: page.controller
        property: "windowWidth"
        value: page.Window.width > 0 ? page.Window.width : page.width
    }
    Connections {
        target: page.controller
        function onCloseRequested() {
            page.closeRequested()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            color: TC.card
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 16
                spacing: 8
                ToolButton {
                    font.capitalization: Font.MixedCase
                    objectName: "backButton"
                    text: "←"
                    font.pixelSize: 22
                    ToolTip.visible: hovered
                    ToolTip.text: "Back"
                    onClicked: page.closeRequested()
                }
                Label {
                    Layout.fillWidth: true
                    text: "Category Layout"
                    color: TC.text1
                    font.pixelSize: 20
                    font.bold: true
                }
                Button {
                    font.capitalization: Font.MixedCase
                    objectName: "resetOrderButton"
                    text: "↺  Reset order"
                    flat: true
                    enabled: !page.controller.loading
                    onClicked: page.controller.resetOrder()
                }
                PrimaryButton {
                    objectName: "saveButton"
                    text: "Save"
                    enabled: !page.controller.loading
                    onClicked: page.controller.save()
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: TC.divider
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: 12

            Flow {
                Layout.fillWidth: true
                spacing: 8
                LayoutChip {
                    objectName: "autoChip"
                    label: "Auto (by screen size)"
                    ticked: page.controller.autoLayout
                    onTapped: page.controller.toggleAuto()
                }
                LayoutChip {
                    objectName: "horizontalChip"
                    label: "Horizontal (top strip)"
                    ticked: page.controller.horizontalTicked
                    onTapped: page.controller.toggleHorizontal()
                }
                LayoutChip {
                    objectName: "verticalChip"
                    label: "Vertical (side list)"
                    ticked: page.controller.verticalTicked
                    onTapped: page.controller.toggleVertical()
                }
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: TC.text2
                text: "💡 Tip: choose both when you have many categories. The top strip gives quick access, and the side list shows them all at once. Auto picks for you: narrow screens get the top strip only; wide screens get the side list, plus the top strip when there are more than 12 categories."
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: TC.text1
                text: "Drag categories to change their order. The order applies to both lists and is saved on this device only."
            }

            Rectangle {
                id: preview
                objectName: "preview"
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 12
                color: TC.card
                border.color: TC.border
                clip: true

                Spinner {
                    anchors.centerIn: parent
                    visible: page.controller.loading
                    size: 28
                }
                Label {
                    objectName: "noCategories"
                    anchors.centerIn: parent
                    visible: !page.controller.loading && page.controller.categories.length === 0
                    text: "No categories loaded yet."
                    color: TC.text2
                }

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8
                    visible: !page.controller.loading && page.controller.categories.length > 0

                    ListView {
                        id: strip
                        objectName: "stripList"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 72
                        visible: page.controller.showStrip
                        orientation: ListView.Horizontal
                        spacing: 8
                        clip: true
                        model: categoryRows
                        delegate: CategoryEntry {
                            required property var row
                            required property int index
                            objectName: "strip-" + row.key
                            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                            entry: row
                            entryIndex: index
                            dragPage: page
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        spacing: 8

                        Grid {
                            id: tiles
                            objectName: "itemsPlaceholder"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            columns: 4
                            spacing: 8
                            readonly property real tileWidth: (width - 3 * spacing) / 4
                            readonly property real tileHeight: Math.max(20, (height - 2 * spacing) / 3)
                            Repeater {
                                model: 12
                                delegate: Rectangle {
                                    width: tiles.tileWidth
                                    height: tiles.tileHeight
                                    radius: 8
                                    color: TC.chip
                                }
                            }
                        }

                        ListView {
                            id: side
                            objectName: "sideList"
                            Layout.preferredWidth: 220
                            Layout.fillHeight: true
                            visible: page.controller.showSideList
                            spacing: 6
                            clip: true
                            model: categoryRows
                            delegate: CategoryEntry {
                                required property var row
                                required property int index
                                objectName: "side-" + row.key
                                width: side.width
                                fillWidth: true
                                entry: row
                                entryIndex: index
                                dragPage: page
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "dragGhost"
        visible: page.dragFrom >= 0
        x: page.dragPoint.x + 8
        y: page.dragPoint.y + 8
        width: ghostText.implicitWidth + 24
        height: 40
        radius: 8
        color: "#FF6F00"
        opacity: 0.85
        Label {
            id: ghostText
            anchors.centerIn: parent
            text: page.dragName
            color: "white"
        }
    }
}
