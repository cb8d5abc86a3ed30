pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Orders

// Which orders of the listing show, the rows per page and the page buttons.
Rectangle {
    id: controls
    required property OrdersScreenController controller
    readonly property OrdersController orders: controls.controller.orders

    implicitHeight: 56
    color: TC.card

    Rectangle {
        width: parent.width
        height: 1
        color: TC.divider
    }

    component PageButton: Rectangle {
        id: pageButton
        property string glyph
        property bool active: true
        property bool current: false
        signal clicked
        width: 32
        height: 32
        radius: 6
        color: pageButton.current ? "#FB8C00" : "transparent"
        Label {
            anchors.centerIn: parent
            text: pageButton.glyph
            color: pageButton.current ? "white" : pageButton.active ? TC.text1 : "#BDBDBD"
            font.pixelSize: 14
            font.weight: pageButton.current ? Font.DemiBold : Font.Normal
        }
        MouseArea {
            anchors.fill: parent
            enabled: pageButton.active
            onClicked: pageButton.clicked()
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8
        Label {
            objectName: "pageSummary"
            text: controls.controller.pageSummary
            color: TC.text2
            font.pixelSize: 13
        }
        Item { Layout.fillWidth: true }
        Label {
            text: "Rows per page:"
            color: TC.text2
            font.pixelSize: 13
        }
        ComboBox {
            objectName: "rowsPerPage"
            popup.background: PopupFrame { radius: 4 }
            Layout.preferredWidth: 90
            model: [10, 25, 50, 100]
            currentIndex: controls.orders.itemsPerPage === 10 ? 0 : controls.orders.itemsPerPage === 50 ? 2
                        : controls.orders.itemsPerPage === 100 ? 3 : 1
            onActivated: index => controls.controller.changeRowsPerPage([10, 25, 50, 100][index])
        }
        PageButton {
            objectName: "firstPage"
            glyph: "\u00AB"
            active: controls.controller.canGoPrevious
            onClicked: controls.controller.firstPage()
        }
        PageButton {
            objectName: "previousPage"
            glyph: "\u2039"
            active: controls.controller.canGoPrevious
            onClicked: controls.controller.previousPage()
        }
        // In a Row, not straight in the layout: Qt 6.4's layout may still
        // arrange a page button the Repeater deleted for a new page count.
        Row {
            spacing: 8
            Repeater {
                model: controls.controller.pageNumbers
                delegate: PageButton {
                    required property int modelData
                    objectName: "page:" + modelData
                    glyph: String(modelData)
                    current: modelData === controls.orders.currentPage
                    onClicked: controls.controller.goToPage(modelData)
                }
            }
        }
        PageButton {
            objectName: "nextPage"
            glyph: "\u203A"
            active: controls.controller.canGoNext
            onClicked: controls.controller.nextPage()
        }
        PageButton {
            objectName: "lastPage"
            glyph: "\u00BB"
            active: controls.controller.canGoNext
            onClicked: controls.controller.lastPage()
        }
    }
}
