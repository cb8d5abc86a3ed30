pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Menu
import Brelvo.Shell

// The side panel right of the products grid: FILTERS on top, the category
// list with the selected tile's sub-categories, and Pre-Order (F4) and Hold
// (F6) at the foot when they apply. Without the list it shows only while
// filters or an action apply, else it takes no space.
Rectangle {
    id: panel
    objectName: "sidePanel"
    required property MenuViewModel menu
    required property CategoryBarsController bars
    property bool showCategories: true
    property real screenWidth: 1280
    readonly property bool actionsVisible: bars.preOrderVisible || bars.holdVisible
    signal preOrder

    visible: showCategories || filterOptions.available || actionsVisible
    implicitWidth: visible ? 200 : 0
    color: TC.surface

    ProductFilterOptions {
        id: filterOptions
        menu: panel.menu
    }

    Column {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        ProductFilters {
            width: parent.width
            menu: panel.menu
            options: filterOptions
            screenWidth: panel.screenWidth
        }
    }

    Item {
        id: listArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: top.bottom
        anchors.topMargin: 8
        anchors.bottom: actions.top
        visible: panel.showCategories

        Spinner {
            anchors.centerIn: parent
            visible: panel.menu.isCategoriesLoading
            size: 28
            strokeWidth: 3
        }
        ErrorStateWidget {
            objectName: "sideError"
            anchors.fill: parent
            anchors.margins: 8
            visible: !panel.menu.isCategoriesLoading && panel.menu.errorMessage.length > 0
                     && panel.menu.categories.count === 0
            message: panel.menu.errorMessage
        }
        ListView {
            id: list
            objectName: "sideList"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            visible: !panel.menu.isCategoriesLoading
                     && !(panel.menu.errorMessage.length > 0 && panel.menu.categories.count === 0)
            clip: true
            spacing: 8
            interactive: true
            boundsBehavior: Flickable.StopAtBounds
            // Wheel and touch scroll; a mouse drag does not.
            DragHandler {
                acceptedDevices: PointerDevice.Mouse
                target: null
            }
            ScrollBar.vertical: ScrollBar {}
            model: panel.menu.displayCategories
            delegate: Column {
                id: entry
                required property string categoryId
                required property string name
                required property bool specialGroup
                required property int index
                readonly property bool selected: categoryId === panel.menu.selectedCategoryId
                width: list.width
                spacing: 0

                Rectangle {
                    id: tile
                    objectName: "sideTile_" + entry.categoryId
                    width: parent.width
                    height: Math.max(56, label.implicitHeight + 24)
                    radius: 10
                    color: entry.selected ? "#FF6F00" : TC.chip
                    border.width: entry.selected ? 2 : 1
                    border.color: entry.selected ? "#E65100"
                                                 : TC.border
                    CategoryNameLabel {
                        id: label
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        name: entry.name
                        isSelected: entry.selected
                        isSpecialGroup: entry.specialGroup
                        isVertical: true
                    }
                    TapHandler {
                        onTapped: panel.menu.selectCategory(entry.categoryId)
                    }
                }
                SubCategoryChips {
                    width: parent.width
                    menu: panel.menu
                    horizontal: false
                    active: entry.selected
                }
            }
        }
    }

    Column {
        id: actions
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        spacing: 8
        visible: panel.actionsVisible
        height: visible ? implicitHeight : 0

        Rectangle {
            width: parent.width
            height: 1
            color: TC.divider
        }
        Row {
            id: buttons
            width: parent.width
            spacing: panel.bars.preOrderVisible && panel.bars.holdVisible ? 8 : 0
            readonly property int shown: (panel.bars.preOrderVisible ? 1 : 0)
                                         + (panel.bars.holdVisible ? 1 : 0)

            component ActionButton: Rectangle {
                id: action
                property string label
                property string glyph
                property string keyHint
                property color tint
                signal pressed
                width: (buttons.width - buttons.spacing * (buttons.shown - 1)) / Math.max(1, buttons.shown)
                height: Math.max(52, content.implicitHeight + 12)
                radius: 10
                color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
                border.color: tint
                Column {
                    id: content
                    anchors.centerIn: parent
                    spacing: 1
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: action.glyph + " " + action.label
                        color: action.tint
                        font.pixelSize: 14
                        font.bold: true
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: action.keyHint
                        color: action.tint
                        font.pixelSize: 11
                    }
                }
                TapHandler {
                    onTapped: action.pressed()
                }
            }

            ActionButton {
                objectName: "preOrderButton"
                visible: panel.bars.preOrderVisible
                label: "Pre-Order"
                glyph: "\u23F0"
                keyHint: "F4"
                tint: "#7C3AED"
                onPressed: panel.preOrder()
            }
            ActionButton {
                objectName: "holdButton"
                visible: panel.bars.holdVisible
                label: "Hold"
                glyph: "\u23F8"
                keyHint: "F6"
                tint: "#B45309"
                onPressed: panel.bars.hold()
            }
        }
    }
}
