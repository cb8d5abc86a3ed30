pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Menu
import Brelvo.Shell

// The products area: the grid of cards for the selected category or the
// search, its columns fitted to the width, with loading, scan prompt, error
// and empty states, and further pages asked for near the end.
Item {
    id: area
    objectName: "productsArea"
    required property SellingScreenController controller
    readonly property MenuViewModel menu: controller.menu
    readonly property ProductsAreaSettings settings: controller.settings
    readonly property bool searching: menu.activeSearchQuery.length > 0
    readonly property ProductListModel shown: searching ? menu.searchResults : menu.filteredProducts
    readonly property bool pictures: settings.showImages
    readonly property int columns: SellingLayout.gridColumns(width, pictures, settings.savedGridColumns)
    readonly property real gap: SellingLayout.gridSpacing(width)
    readonly property real tileWidth: SellingLayout.tileWidth(width, columns)
    readonly property real tileHeight: tileWidth / SellingLayout.tileAspect(width, columns, pictures)
    readonly property bool scanPrompt: !settings.showMenuCards && !searching
    readonly property string emptyMessage: searching
        ? "No products found matching \"" + menu.activeSearchQuery + "\""
        : menu.vegFilter ? "No vegetarian products available in this category"
        : menu.nonVegFilter ? "No non-vegetarian products available in this category"
        : "No products available in this category"

    // Pages load until the grid can scroll, so a wide screen reaches them.
    function checkScrollFill(): void {
        if (grid.visible && !menu.isLoadingMore && grid.contentHeight - grid.height < 100)
            menu.requestMoreProducts()
    }

    // Once the frame with the new rows is laid out.
    Timer {
        id: fillCheck
        interval: 0
        onTriggered: area.checkScrollFill()
    }

    BusyIndicator {
        objectName: "productsLoading"
        anchors.centerIn: parent
        visible: running
        running: area.menu.isProductsLoading
    }

    Column {
        objectName: "scanPrompt"
        anchors.centerIn: parent
        visible: !area.menu.isProductsLoading && area.scanPrompt
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\u{1F50E}"
            font.pixelSize: 56
        }
        Text {
            text: "Scan a barcode or search by name / code"
            color: TC.text2
            font.pixelSize: 16
        }
    }

    ErrorStateWidget {
        objectName: "productsError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: !area.menu.isProductsLoading && !area.scanPrompt && area.shown.count === 0
                 && area.menu.errorMessage.length > 0
        message: area.menu.errorMessage
    }

    Column {
        objectName: "productsEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: !area.menu.isProductsLoading && !area.scanPrompt && area.shown.count === 0
                 && area.menu.errorMessage.length === 0
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\u{1F4E6}"
            font.pixelSize: 56
        }
        Rectangle {
            width: parent.width
            height: emptyText.implicitHeight + 24
            radius: 12
            color: TC.card
            border.color: TC.border
            Text {
                id: emptyText
                objectName: "productsEmptyText"
                anchors.centerIn: parent
                width: parent.width - 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: area.emptyMessage
                color: TC.text2
                font.pixelSize: 14
            }
        }
    }

    GridView {
        id: grid
        objectName: "productsGrid"
        anchors.fill: parent
        anchors.leftMargin: area.gap
        anchors.topMargin: area.gap
        visible: !area.menu.isProductsLoading && !area.scanPrompt && area.shown.count > 0
        clip: true
        model: area.shown
        cellWidth: area.tileWidth + area.gap
        cellHeight: area.tileHeight + area.gap
        cacheBuffer: 0
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: ProductCard {
            width: area.tileWidth
            height: area.tileHeight
            controller: area.controller
            products: area.shown
            showImage: area.pictures
        }
        // Room under the last row for the next page's spinner. Not a list
        // footer: the compiled component of one is never ready in this Qt.
        bottomMargin: area.menu.isLoadingMore ? 40 : 0
        onContentYChanged: {
            if (contentY >= contentHeight - height - 300)
                area.menu.requestMoreProducts()
            area.checkScrollFill()
        }
        onCountChanged: fillCheck.restart()
    }

    BusyIndicator {
        objectName: "loadingMoreIndicator"
        anchors.horizontalCenter: grid.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        width: 28
        height: 28
        visible: grid.visible && area.menu.isLoadingMore
        running: visible
    }
}
