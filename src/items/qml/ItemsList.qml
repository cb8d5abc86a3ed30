pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Items
import Brelvo.Shell

// The items administration screen: search, status filter, the paged table
// of every catalogue item and, for staff who may, "Add Item".
Rectangle {
    id: screen
    required property ItemsController controller
    // image column fixed, then NAME 4, PRICE 3, TYPE 2, STATUS 2, AVAILABLE 2, action 1
    readonly property var weights: [4, 3, 2, 2, 2, 1]
    readonly property real imageColumn: 76

    function columnWidths(total) {
        const rest = Math.max(0, total - 24 - imageColumn)
        return [imageColumn].concat(weights.map(w => rest * w / 14))
    }

    color: TC.page

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Label {
            text: "Items"
            color: TC.text1
            font.pixelSize: 24
            font.bold: true
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            TextField {
                id: search
                objectName: "searchField"
                Layout.fillWidth: true
                Layout.maximumWidth: 420
                placeholderText: "Search products..."
                leftPadding: 36
                onTextChanged: screen.controller.filterItems(text)
                Label {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "🔍"
                    color: TC.text3
                }
            }

            Row {
                objectName: "statusFilter"
                spacing: 0
                Repeater {
                    model: [{ label: "All", value: "all" }, { label: "Active", value: "active" },
                        { label: "Inactive", value: "inactive" }]
                    delegate: Rectangle {
                        id: segment
                        required property var modelData
                        required property int index
                        readonly property bool chosen: screen.controller.statusFilter === modelData.value
                        objectName: "filter_" + modelData.value
                        width: 88
                        height: 40
                        color: chosen ? "#FF6F00" : TC.card
                        border.color: chosen ? "#FF6F00" : TC.border
                        Label {
                            anchors.centerIn: parent
                            text: segment.modelData.label
                            color: segment.chosen ? "white" : TC.text1
                            font.weight: segment.chosen ? Font.DemiBold : Font.Normal
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: screen.controller.setStatusFilter(segment.modelData.value)
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
            }

            Button {

                font.capitalization: Font.MixedCase
                objectName: "refreshButton"
                text: "⟳  Refresh"
                onClicked: {
                    search.text = ""
                    screen.controller.filterItems("")
                    screen.controller.reload()
                }
            }
            PrimaryButton {
                objectName: "addItemButton"
                visible: screen.controller.canCreateItems
                text: "+  Add Item"
                onClicked: addDialog.open()
            }
        }

        Rectangle {
            id: table
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 12
            color: TC.card
            border.color: TC.border
            clip: true
            readonly property var widths: screen.columnWidths(width)

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44
                    color: TC.surface
                    radius: 12
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 0
                        Repeater {
                            model: ["", "NAME", "PRICE", "TYPE", "STATUS", "AVAILABLE", ""]
                            delegate: Label {
                                required property string modelData
                                required property int index
                                Layout.preferredWidth: table.widths[index]
                                text: modelData
                                color: TC.text2
                                font.pixelSize: 12
                                font.weight: Font.Bold
                                font.letterSpacing: 0.5
                            }
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: TC.divider
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    BusyIndicator {
                        objectName: "loadingIndicator"
                        anchors.centerIn: parent
                        visible: screen.controller.isLoading
                        running: visible
                    }

                    Column {
                        objectName: "errorPanel"
                        anchors.centerIn: parent
                        spacing: 12
                        visible: !screen.controller.isLoading && screen.controller.errorMessage !== ""
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "⚠"
                            color: "#C62828"
                            font.pixelSize: 40
                        }
                        Label {
                            objectName: "errorText"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: screen.controller.errorMessage
                            color: TC.text1
                            font.pixelSize: 16
                        }
                        Button {
                            font.capitalization: Font.MixedCase
                            objectName: "tryAgainButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Try Again"
                            onClicked: screen.controller.reload()
                        }
                    }

                    Column {
                        objectName: "emptyPanel"
                        anchors.centerIn: parent
                        spacing: 6
                        visible: !screen.controller.isLoading && screen.controller.errorMessage === ""
                                 && screen.controller.pageItems.length === 0
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "📦"
                            color: TC.text3
                            font.pixelSize: 40
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "No products found"
                            color: TC.text1
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Try adjusting your search or filters"
                            color: TC.text2
                        }
                    }

                    ListView {
                        id: rows
                        objectName: "itemRows"
                        anchors.fill: parent
                        clip: true
                        visible: !screen.controller.isLoading && screen.controller.errorMessage === ""
                                 && screen.controller.pageItems.length > 0
                        // Kept by item id: a switch, a search or a late load makes
                        // only the lines that changed, so a price being edited stays.
                        model: KeyedRowsModel {
                            rows: screen.controller.pageItems
                        }
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        delegate: Column {
                            id: entry
                            required property var row
                            required property int index
                            width: rows.width
                            ItemLine {
                                width: parent.width
                                controller: screen.controller
                                row: entry.row
                                columnWidths: table.widths
                                onViewRequested: detailsDialog.open()
                            }
                            Rectangle {
                                width: parent.width
                                height: 1
                                visible: entry.index < rows.count - 1
                                color: TC.divider
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    visible: pageBar.visible
                    color: TC.divider
                }
                RowLayout {
                    id: pageBar
                    objectName: "pageBar"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 56
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    visible: screen.controller.totalItems > 0
                    spacing: 8

                    Label {
                        objectName: "rangeText"
                        text: screen.controller.startIndex + "–" + screen.controller.endIndex + " of "
                              + screen.controller.totalItems + " items"
                        color: TC.text2
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    PageButton {
                        objectName: "firstPageButton"
                        glyph: "«"
                        enabled: screen.controller.currentPage > 1
                        onClicked: screen.controller.goToPage(1)
                    }
                    PageButton {
                        objectName: "previousPageButton"
                        glyph: "‹"
                        enabled: screen.controller.currentPage > 1
                        onClicked: screen.controller.previousPage()
                    }
                    Label {
                        objectName: "pageText"
                        text: "Page " + screen.controller.currentPage + " of " + screen.controller.totalPages
                        color: TC.text1
                        font.weight: Font.DemiBold
                    }
                    PageButton {
                        objectName: "nextPageButton"
                        glyph: "›"
                        enabled: screen.controller.currentPage < screen.controller.totalPages
                        onClicked: screen.controller.nextPage()
                    }
                    PageButton {
                        objectName: "lastPageButton"
                        glyph: "»"
                        enabled: screen.controller.currentPage < screen.controller.totalPages
                        onClicked: screen.controller.goToPage(screen.controller.totalPages)
                    }
                }
            }
        }
    }

    AddItemDialog {
        id: addDialog
        controller: screen.controller
    }
    ProductDetailsDialog {
        id: detailsDialog
        controller: screen.controller
    }
}
