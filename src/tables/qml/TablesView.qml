pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Tables
import Brelvo.CartPanel

// The dine-in floor: every section with its tables as cards, the counts,
// the legend and the booking banner. A card opens its table, pays it or
// prints its bill; everything is read from the floor controller.
Rectangle {
    id: floorView
    required property FloorController controller
    readonly property color accent: "#FF6F00"
    readonly property TableManagementController management: floorView.controller.management
    readonly property FloorChanges changes: floorView.controller.changes
    readonly property var pickIds: floorView.management.pickIds
    // Where the dragged card's tile follows the pointer.
    property point dragPoint: Qt.point(0, 0)

    // The card under a point of the floor view, or null.
    function cardAt(px, py) {
        const content = sectionList.contentItem
        const inList = floorView.mapToItem(content, px, py)
        const block = content.childAt(inList.x, inList.y)
        let cards = null
        for (let i = 0; block && i < block.children.length; ++i) {
            if (block.children[i].objectName === "cardGrid")
                cards = block.children[i]
        }
        if (!cards)
            return null
        const inGrid = content.mapToItem(cards, inList.x, inList.y)
        const cell = cards.childAt(inGrid.x, inGrid.y)
        return cell && cell["tableId"] !== undefined ? cell : null
    }

    function dragTo(card, x, y) {
        const point = card.mapToItem(floorView, x, y)
        floorView.dragPoint = point
        const under = floorView.cardAt(point.x, point.y)
        floorView.changes.hoverCard(under ? under["tableId"] : 0)
    }

    objectName: "tablesView"
    color: TC.page

    Component.onCompleted: floorView.controller.start()

    Spinner {
        objectName: "floorSpinner"
        anchors.centerIn: parent
        visible: floorView.controller.body === "loading"
        size: 36
        strokeWidth: 3
        color: floorView.accent
    }

    ErrorStateWidget {
        id: errorPanel
        objectName: "floorError"
        anchors.fill: parent
        visible: floorView.controller.body === "error"
        message: floorView.controller.errorMessage
        Component.onCompleted: errorPanel.onRetry = function() { floorView.controller.retry() }
    }

    Column {
        id: floor
        objectName: "floor"
        anchors.fill: parent
        visible: floorView.controller.body === "floor"

        FloorModeBanner {
            id: modeBanner
            width: parent.width
            management: floorView.management
            changes: floorView.changes
        }

        Rectangle {
            objectName: "bookingBanner"
            width: parent.width
            height: 44
            visible: floorView.controller.bannerText !== ""
            color: "#00897B"
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                spacing: 10
                Label {
                    text: "\u{1F4C5}"
                    color: "white"
                    font.pixelSize: 16
                }
                Label {
                    objectName: "bookingBannerText"
                    text: floorView.controller.bannerText
                    color: "white"
                    font.pixelSize: 15
                    font.bold: true
                }
            }
        }

        Item {
            id: top
            width: parent.width
            height: topColumn.implicitHeight + 24
            Column {
                id: topColumn
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 10
                Label {
                    objectName: "floorTitle"
                    text: floorView.controller.seatLabelPlural
                    color: TC.text1
                    font.pixelSize: 22
                    font.bold: true
                }
                Rectangle {
                    width: parent.width
                    height: 64
                    radius: 12
                    color: TC.card
                    border.color: TC.border
                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: [
                                { label: "Total " + floorView.controller.seatLabelPlural, value: floorView.controller.totalTables, glyph: "\u25A6", key: "total" },
                                { label: "Occupied", value: floorView.controller.occupiedTables, glyph: "\u25CF", key: "occupied" },
                                { label: "Available", value: floorView.controller.availableTables, glyph: "\u2714", key: "available" }
                            ]
                            delegate: Item {
                                id: stat
                                required property var modelData
                                required property int index
                                width: parent.width / 3
                                height: parent.height
                                Rectangle {
                                    visible: stat.index > 0
                                    width: 1
                                    height: parent.height - 20
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: TC.border
                                }
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 10
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: stat.modelData.glyph
                                        color: floorView.accent
                                        font.pixelSize: 20
                                    }
                                    Column {
                                        Label {
                                            text: stat.modelData.label
                                            color: TC.text2
                                            font.pixelSize: 12
                                        }
                                        Label {
                                            objectName: "count_" + stat.modelData.key
                                            text: String(stat.modelData.value)
                                            color: floorView.accent
                                            font.pixelSize: 20
                                            font.bold: true
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                Flow {
                    objectName: "floorLegend"
                    width: parent.width
                    layoutDirection: Qt.RightToLeft
                    spacing: 14
                    Repeater {
                        model: [
                            { label: "Merged", dot: "#1565C0", second: "#E65100" },
                            { label: "Unpaid", dot: "#FB8C00", second: "" },
                            { label: "Occupied", dot: "#FF6F00", second: "" },
                            { label: "Available", dot: "#43A047", second: "" }
                        ]
                        delegate: Row {
                            id: legendItem
                            required property var modelData
                            spacing: 5
                            Item {
                                width: legendItem.modelData.second !== "" ? 16 : 10
                                height: 10
                                anchors.verticalCenter: parent.verticalCenter
                                Rectangle {
                                    width: 10
                                    height: 10
                                    radius: 5
                                    color: legendItem.modelData.dot
                                }
                                Rectangle {
                                    visible: legendItem.modelData.second !== ""
                                    x: 6
                                    width: 10
                                    height: 10
                                    radius: 5
                                    color: legendItem.modelData.second !== "" ? legendItem.modelData.second : "transparent"
                                }
                            }
                            Label {
                                text: legendItem.modelData.label
                                color: TC.text2
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: floor.height - top.height - (floorView.controller.bannerText !== "" ? 44 : 0) - modeBanner.height

            Label {
                objectName: "noSections"
                anchors.centerIn: parent
                visible: floorView.controller.sections.length === 0
                text: "No dining sections found"
                color: TC.text2
                font.pixelSize: 16
            }

            ListView {
                id: sectionList
                objectName: "sectionList"
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                clip: true
                spacing: 18
                bottomMargin: 16
                model: floorView.controller.sections
                readonly property int columns: floorView.controller.columnsFor(width)
                delegate: Column {
                    id: sectionBlock
                    required property var modelData
                    width: sectionList.width
                    spacing: 10
                    Row {
                        spacing: 10
                        Rectangle {
                            width: 30
                            height: 30
                            radius: 8
                            color: "#FFF3E0"
                            Label {
                                anchors.centerIn: parent
                                text: "\u25A4"
                                color: floorView.accent
                                font.pixelSize: 16
                            }
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: sectionBlock.modelData.name
                            color: TC.text1
                            font.pixelSize: 17
                            font.bold: true
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: pill.implicitWidth + 16
                            height: 22
                            radius: 11
                            color: "#FFE0B2"
                            Label {
                                id: pill
                                objectName: "sectionPill"
                                anchors.centerIn: parent
                                text: sectionBlock.modelData.count + " " + floorView.controller.seatLabelPlural.toLowerCase()
                                color: "#E65100"
                                font.pixelSize: 12
                            }
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: TC.border
                    }
                    Label {
                        objectName: "emptySection"
                        visible: sectionBlock.modelData.count === 0
                        text: "No " + floorView.controller.seatLabelPlural.toLowerCase() + " in this section"
                        color: TC.text2
                        font.pixelSize: 14
                    }
                    Grid {
                        id: grid
                        objectName: "cardGrid"
                        visible: sectionBlock.modelData.count > 0
                        columns: sectionList.columns
                        spacing: 12
                        readonly property real cellWidth: (width - spacing * (columns - 1)) / columns
                        width: parent.width
                        Repeater {
                            model: sectionBlock.modelData.tables
                            delegate: TableCard {
                                id: tableCard
                                required property var modelData
                                readonly property real tableId: modelData.id
                                objectName: "table-" + modelData.id
                                width: grid.cellWidth
                                height: grid.cellWidth / 1.1
                                table: modelData
                                salon: floorView.controller.salon
                                showPrintBill: true
                                showMarkPaid: true
                                showOptions: !floorView.controller.salon && !floorView.management.isInActiveMode
                                isMergeLead: floorView.management.isMergeMode && floorView.management.anchorId === tableCard.tableId
                                isSwapSource: floorView.management.isSwapMode && floorView.management.anchorId === tableCard.tableId
                                isTargetSelected: floorView.pickIds.indexOf(tableCard.tableId) >= 0
                                dragging: floorView.changes.draggedId === tableCard.tableId
                                opacity: tableCard.dragging ? 0.35 : 1
                                onTapped: floorView.controller.tapTable(tableCard.modelData.id)
                                onOptionsRequested: floorView.changes.openOptions(tableCard.tableId)
                                onPressBegan: floorView.changes.pressCard(tableCard.tableId)
                                onPointerMoved: function(x, y) {
                                    if (tableCard.dragging)
                                        floorView.dragTo(tableCard, x, y)
                                }
                                onPressEnded: floorView.changes.releaseCard()

                                // The verdict on the dragged table over this card; touches pass.
                                Rectangle {
                                    objectName: "dropVerdict"
                                    readonly property bool allowed: floorView.changes.hoverAllowed
                                    anchors.fill: parent
                                    visible: floorView.changes.hoverId === tableCard.tableId
                                    radius: 12
                                    color: allowed ? "#1AFF6F00" : "#1F9E9E9E"
                                    border.color: allowed ? "#FF6F00" : "#BDBDBD"
                                    border.width: allowed ? 3 : 1
                                    Label {
                                        objectName: "dropVerdictIcon"
                                        anchors.centerIn: parent
                                        text: parent.allowed ? "⊕" : "⊘"
                                        color: parent.allowed ? "#FF6F00" : "#9E9E9E"
                                        font.pixelSize: 34
                                    }
                                }
                                onPrintBillRequested: floorView.controller.printBill(tableCard.modelData.id)
                                onMarkPaidRequested: {
                                    paymentDialog.tableId = tableCard.modelData.id
                                    paymentDialog.info = floorView.controller.paymentDialogFor(tableCard.modelData.id)
                                    paymentDialog.open()
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The dragged table's tile, centred over the pointer and a little above it.
    Rectangle {
        objectName: "dragFeedback"
        visible: floorView.changes.draggedId !== 0
        width: Math.min(180, feedbackRow.implicitWidth + 28)
        height: 46
        x: floorView.dragPoint.x - width / 2
        y: floorView.dragPoint.y - height - 12
        z: 10
        radius: 10
        opacity: 0.9
        color: TC.card
        border.color: floorView.accent
        border.width: 2
        Row {
            id: feedbackRow
            anchors.centerIn: parent
            spacing: 8
            Label {
                text: "\u25A6"
                color: floorView.accent
                font.pixelSize: 18
            }
            Label {
                width: Math.min(implicitWidth, 120)
                text: floorView.changes.draggedName
                color: TC.text1
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
            }
        }
    }

    FloorChangeLayer {
        changes: floorView.changes
    }

    TablePaymentDialog {
        id: paymentDialog
        property real tableId: 0
        parent: Overlay.overlay
        onChosen: function(method) {
            paymentDialog.close()
            if (method === "SPLIT")
                floorView.controller.markPaidSplit(paymentDialog.tableId)
            else
                floorView.controller.markPaid(paymentDialog.tableId, method)
        }
    }

    QueuedChoicePopup {
        parent: Overlay.overlay
        host: floorView
        choice: floorView.controller.queuedChoice
    }

    TableBillChooser {
        id: billChooser
        parent: Overlay.overlay
        onChosen: function(index) {
            billChooser.close()
            floorView.controller.chooseBill(billChooser.bills.tableId, index)
        }
    }

    Connections {
        target: floorView.controller
        function onBillChooserRequested(chooser) {
            billChooser.bills = chooser
            billChooser.open()
        }
    }

    Popup {
        id: splitPopup
        objectName: "floorSplitPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: floorView.controller.splitDialog !== null
        padding: 0
        background: Item {}
        contentItem: Column {
            width: 420
            Repeater {
                model: floorView.controller.splitDialog ? [floorView.controller.splitDialog] : []
                delegate: SplitPaymentDialog {
                    required property var modelData
                    width: 420
                    controller: modelData
                }
            }
        }
    }
}
