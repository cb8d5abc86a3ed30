pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Menu
import Brelvo.Shell

// The selling page: the toolbar, the category bars and the products grid
// on the left, the cart column on the right: the application puts its cart
// panel into cartArea.
Rectangle {
    id: screen
    objectName: "menuScreen"
    required property SellingScreenController controller
    readonly property Item cartArea: cartHolder
    property alias toolbar: toolbar
    color: TC.page

    CategoryBarsController {
        id: bars
        menu: screen.controller.menu
        width: screen.width
    }

    Item {
        id: menuSide
        objectName: "menuSide"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.round(screen.width * screen.controller.menuShare / 100)

        SearchToolbar {
            id: toolbar
            anchors.left: parent.left
            anchors.right: parent.right
            controller: screen.controller
        }
        Column {
            id: horizontalBars
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: toolbar.bottom
            visible: bars.showHorizontal
            height: visible ? implicitHeight : 0
            CategoriesHorizontalStrip {
                width: parent.width
                menu: screen.controller.menu
                bars: bars
            }
            SubCategoryChips {
                width: parent.width
                menu: screen.controller.menu
                horizontal: true
            }
        }
        ProductsScreen {
            anchors.left: parent.left
            anchors.right: side.left
            anchors.top: horizontalBars.bottom
            anchors.bottom: parent.bottom
            controller: screen.controller
        }
        CategoriesVertical {
            id: side
            anchors.right: parent.right
            anchors.top: horizontalBars.bottom
            anchors.bottom: parent.bottom
            width: implicitWidth
            menu: screen.controller.menu
            bars: bars
            showCategories: bars.showVertical
            screenWidth: screen.width
            onPreOrder: screen.controller.requestPreOrder()
        }
    }

    Item {
        objectName: "cartSide"
        anchors.left: menuSide.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        Item {
            id: cartHolder
            anchors.fill: parent
            anchors.leftMargin: 1
        }
        Rectangle {
            width: 1
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            color: TC.divider
        }
    }

    Component.onCompleted: screen.controller.start()
}
