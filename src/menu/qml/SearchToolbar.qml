pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Menu
import Brelvo.Shell

// The bar over the products: the outlet's actions, the product search
// (which also takes scanned codes), the order search and New Order, laid
// out by the plan for the width it gets.
Rectangle {
    id: bar
    objectName: "searchToolbar"
    required property SellingScreenController controller
    readonly property var actions: controller.toolbarActions
    readonly property var plan: SellingLayout.toolbarPlan(actions.map(a => a.compact),
                                                          actions.map(a => a.full), width - 32)
    readonly property bool twoRows: plan.twoRows
    property alias searchField: field

    implicitHeight: twoRows ? 128 : 72
    color: TC.card

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: TC.divider
    }

    Row {
        id: actionRow
        objectName: "toolbarActions"
        x: 16
        y: 12
        spacing: 8
        Repeater {
            model: bar.actions
            delegate: Rectangle {
                id: button
                required property var modelData
                readonly property bool toggle: modelData.key === "cards"
                readonly property bool cardsOn: bar.controller.settings.showMenuCards
                readonly property bool compact: bar.plan.compact
                objectName: "action_" + modelData.key
                width: toggle ? 40 : compact ? 48 : modelData.full
                height: 48
                radius: 10
                color: toggle ? (cardsOn ? "#FFF3E0" : TC.card) : modelData.colour
                border.width: toggle ? 1 : 0
                border.color: cardsOn ? "#FF6F00" : TC.border
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        text: button.toggle ? (button.cardsOn ? "\u25A6" : "\u25A2")
                            : button.modelData.key === "openItem" ? "\u271A"
                            : button.modelData.key === "sweetBox" ? "\u{1F381}"
                            : button.modelData.key === "return" ? "\u21A9" : "\u21C4"
                        color: button.toggle ? (button.cardsOn ? "#FF6F00" : "#9E9E9E") : "white"
                        font.pixelSize: button.compact || button.toggle ? 20 : 16
                    }
                    Text {
                        visible: !button.compact && !button.toggle
                        text: button.modelData.label
                        color: "white"
                        font.pixelSize: 13
                        font.bold: true
                    }
                }
                ToolTip.visible: hover.hovered && (button.compact || button.toggle)
                ToolTip.text: button.toggle ? (button.cardsOn ? "Hide item cards" : "Browse item cards")
                                            : button.modelData.label
                HoverHandler { id: hover }
                TapHandler { onTapped: bar.controller.runAction(button.modelData.key) }
            }
        }
    }

    Rectangle {
        id: searchBox
        objectName: "productSearchBox"
        x: bar.twoRows || bar.actions.length === 0 ? 16 : actionRow.x + actionRow.width + 10
        y: bar.twoRows ? 68 : 12
        width: orderBox.x - 10 - x
        height: 48
        radius: 12
        color: TC.card
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? "#FF6F00" : TC.border
        Text {
            id: glass
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2315"
            color: TC.text2
            font.pixelSize: 18
        }
        TextField {
            id: field
            objectName: "productSearch"
            anchors.left: glass.right
            anchors.right: parent.right
            anchors.rightMargin: text.length > 0 ? 36 : 8
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: bar.controller.searchHint
            text: bar.controller.searchText
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            background: null
            onTextEdited: bar.controller.searchText = text
            onAccepted: bar.controller.submitSearch(text)
        }
        Text {
            id: clear
            objectName: "productSearchClear"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: field.text.length > 0
            text: "\u2715"
            color: TC.text2
            TapHandler { onTapped: bar.controller.searchText = "" }
        }
    }

    OrderSearchWidget {
        id: orderBox
        x: bar.twoRows ? bar.width - 16 - width : newOrder.x - 10 - width
        y: bar.twoRows ? 68 : 12
        width: bar.plan.orderWidth
    }

    Rectangle {
        id: newOrder
        objectName: "newOrderButton"
        x: bar.width - 16 - 48
        y: 12
        width: 48
        height: 48
        radius: 10
        color: "#FF6F00"
        Text {
            anchors.centerIn: parent
            text: "+"
            color: "white"
            font.pixelSize: 24
            font.bold: true
        }
        ToolTip.visible: newOrderHover.hovered
        ToolTip.text: "New Order"
        HoverHandler { id: newOrderHover }
        TapHandler { onTapped: bar.controller.startNewOrder() }
    }

    Connections {
        target: bar.controller
        function onFocusSearch() { field.forceActiveFocus() }
        function onReleaseSearchFocus() { field.focus = false }
    }
}
