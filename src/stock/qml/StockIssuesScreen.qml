pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Stock

// "Receive Stock": the stock issues and the incoming transfers in two tabs,
// each with its status chips, its cards and "Load more"; the cards lead to
// the receive screens and open the delivery challans.
Rectangle {
    id: screen
    required property StockIssuesController issueController
    required property IncomingTransfersController transferController
    // The application's navigator: push() opens the receive screens.
    property var navigator: null
    readonly property color accent: "#FF6F00"
    readonly property color indigo: "#3949AB"
    readonly property bool onIssues: tabs.currentIndex === 0
    readonly property bool shownLoading: screen.onIssues ? screen.issueController.isLoading
                                                         : screen.transferController.isLoading

    objectName: "stockIssuesScreen"
    color: TC.page
    Material.accent: screen.accent

    component Chip: Rectangle {
        id: chip
        property string label
        property bool selected: false
        signal chosen()
        implicitWidth: chipLabel.implicitWidth + 28
        implicitHeight: 32
        radius: 16
        color: chip.selected ? screen.accent : TC.chip
        border.color: chip.selected ? screen.accent : TC.border
        Label {
            id: chipLabel
            anchors.centerIn: parent
            text: chip.label
            color: chip.selected ? "white" : TC.text1
            font.weight: chip.selected ? Font.DemiBold : Font.Normal
        }
        MouseArea {
            anchors.fill: parent
            onClicked: chip.chosen()
        }
    }

    component CardAction: Button {
        id: action
        property color tone: TC.text2
        flat: true
        font.capitalization: Font.MixedCase
        font.bold: true
        contentItem: Label {
            text: action.text
            color: action.tone
            font: action.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    component EmptyState: ColumnLayout {
        id: empty
        property string first
        property string second
        spacing: 6
        Label { Layout.alignment: Qt.AlignHCenter; text: "\u2610"; color: TC.text3; font.pixelSize: 44 }
        Label {
            objectName: "emptyFirst"
            Layout.alignment: Qt.AlignHCenter
            text: empty.first
            color: TC.text1
            font.pixelSize: 16
            font.bold: true
        }
        Label { Layout.alignment: Qt.AlignHCenter; text: empty.second; color: TC.text2 }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        // Header
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Label { text: "\u21E9"; color: screen.accent; font.pixelSize: 22; font.bold: true }
            Label {
                objectName: "screenTitle"
                Layout.fillWidth: true
                text: "Receive Stock"
                color: TC.text1
                font.pixelSize: 20
                font.bold: true
            }
            BusyIndicator {
                objectName: "headerSpinner"
                visible: screen.shownLoading
                running: screen.shownLoading
                implicitWidth: 28
                implicitHeight: 28
            }
            ToolButton {
                objectName: "refreshButton"
                visible: !screen.shownLoading
                text: "\u21BB"
                font.pixelSize: 20
                ToolTip.visible: hovered
                ToolTip.text: "Refresh"
                onClicked: screen.onIssues ? screen.issueController.refresh() : screen.transferController.refresh()
            }
        }

        TabBar {
            id: tabs
            objectName: "stockTabs"
            Layout.preferredWidth: 420
            TabButton { objectName: "issuesTab"; text: "Stock Issues"; font.capitalization: Font.MixedCase }
            TabButton { objectName: "transfersTab"; text: "External Transfers"; font.capitalization: Font.MixedCase }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            // Stock issues
            ColumnLayout {
                spacing: 10
                Flickable {
                    Layout.fillWidth: true
                    implicitHeight: 36
                    contentWidth: issueChips.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    Row {
                        id: issueChips
                        spacing: 8
                        Repeater {
                            model: [["All", ""], ["Issued", "issued"], ["Received", "received"], ["Cancelled", "cancelled"]]
                            delegate: Chip {
                                required property var modelData
                                objectName: "issueChip:" + modelData[0]
                                label: modelData[0]
                                selected: screen.issueController.selectedStatus === modelData[1]
                                onChosen: screen.issueController.setStatus(modelData[1])
                            }
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    BusyIndicator {
                        objectName: "issuesSpinner"
                        anchors.centerIn: parent
                        visible: running
                        running: screen.issueController.isLoading && screen.issueController.issueCount === 0
                    }
                    EmptyState {
                        objectName: "issuesEmpty"
                        anchors.centerIn: parent
                        visible: !screen.issueController.isLoading && screen.issueController.issueCount === 0
                        first: "No stock issues found"
                        second: "Issued stock transfers will appear here"
                    }
                    Flickable {
                        objectName: "issueCards"
                        anchors.fill: parent
                        visible: screen.issueController.issueCount > 0
                        clip: true
                        contentHeight: issueList.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        Column {
                            id: issueList
                            width: parent.width
                            spacing: 10
                            Repeater {
                                // Kept by id: the next page adds its cards under these.
                                model: KeyedRowsModel {
                                    rows: screen.issueController.issueCards
                                }
                                Rectangle {
                                    id: issueCard
                                    required property var row
                                    readonly property bool downloading: screen.issueController.downloadingDcId === issueCard.row.id
                                    objectName: "issueCard:" + issueCard.row.id
                                    width: issueList.width
                                    implicitHeight: issueColumn.implicitHeight + 24
                                    radius: 12
                                    color: TC.card
                                    border.color: issueCard.row.canReceive ? Qt.rgba(1, 0.435, 0, 0.3) : TC.border
                                    ColumnLayout {
                                        id: issueColumn
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.top: parent.top
                                        anchors.margins: 12
                                        spacing: 6
                                        RowLayout {
                                            spacing: 8
                                            Label { text: "#" + issueCard.row.id; color: TC.text1; font.bold: true; font.pixelSize: 15 }
                                            StockReceivingBadge { label: issueCard.row.badge; tone: issueCard.row.tone }
                                            StockReceivingBadge {
                                                objectName: "discrepancyChip"
                                                visible: issueCard.row.hasDiscrepancy
                                                label: "Discrepancy"
                                                tone: "red"
                                            }
                                            Item { Layout.fillWidth: true }
                                            Label { text: issueCard.row.reference; color: TC.text2 }
                                        }
                                        RowLayout {
                                            spacing: 6
                                            Label { text: "\u21C4"; color: TC.text3 }
                                            Label {
                                                objectName: "issueRoute"
                                                Layout.fillWidth: true
                                                text: issueCard.row.route
                                                color: TC.text1
                                                elide: Text.ElideRight
                                            }
                                            Label { text: "\u25A6"; color: TC.text3 }
                                            Label { objectName: "issueDate"; text: issueCard.row.date; color: TC.text2 }
                                        }
                                        RowLayout {
                                            spacing: 4
                                            Item { Layout.fillWidth: true }
                                            CardAction {
                                                objectName: "receiveButton"
                                                visible: issueCard.row.canReceive
                                                text: "Receive"
                                                tone: screen.accent
                                                onClicked: if (screen.navigator) screen.navigator.push("/receive-stock-issue", issueCard.row.id)
                                            }
                                            CardAction {
                                                objectName: "viewButton"
                                                text: "View"
                                                onClicked: if (screen.navigator) screen.navigator.push("/receive-stock-issue", issueCard.row.id)
                                            }
                                            CardAction {
                                                objectName: "viewDcButton"
                                                visible: issueCard.row.hasDc
                                                text: issueCard.downloading ? "Loading..." : "View DC"
                                                tone: screen.indigo
                                                onClicked: if (!issueCard.downloading) screen.issueController.viewDc(issueCard.row.id, issueCard.row.dcNumber)
                                            }
                                        }
                                    }
                                }
                            }
                            // After the last card: the next page.
                            Item {
                                width: issueList.width
                                height: screen.issueController.hasMore ? 52 : 0
                                CardAction {
                                    objectName: "issuesLoadMore"
                                    anchors.centerIn: parent
                                    visible: screen.issueController.hasMore
                                    text: "Load more"
                                    tone: screen.accent
                                    onClicked: screen.issueController.loadMore()
                                }
                            }
                        }
                    }
                }
            }

            // Incoming transfers
            ColumnLayout {
                spacing: 10
                Flickable {
                    Layout.fillWidth: true
                    implicitHeight: 36
                    contentWidth: transferChips.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    Row {
                        id: transferChips
                        spacing: 8
                        Repeater {
                            model: [["Pending", "pending"], ["All", ""], ["Received", "received"], ["Rejected", "rejected"]]
                            delegate: Chip {
                                required property var modelData
                                objectName: "transferChip:" + modelData[0]
                                label: modelData[0]
                                selected: screen.transferController.selectedStatus === modelData[1]
                                onChosen: screen.transferController.setStatus(modelData[1])
                            }
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    BusyIndicator {
                        objectName: "transfersSpinner"
                        anchors.centerIn: parent
                        visible: running
                        running: screen.transferController.isLoading && screen.transferController.transferCount === 0
                    }
                    EmptyState {
                        objectName: "transfersEmpty"
                        anchors.centerIn: parent
                        visible: !screen.transferController.isLoading && screen.transferController.transferCount === 0
                        first: "No incoming transfers"
                        second: "Stock sent from external businesses will appear here"
                    }
                    Flickable {
                        objectName: "transferCards"
                        anchors.fill: parent
                        visible: screen.transferController.transferCount > 0
                        clip: true
                        contentHeight: transferList.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        Column {
                            id: transferList
                            width: parent.width
                            spacing: 10
                            Repeater {
                                // Kept by id: the next page adds its cards under these.
                                model: KeyedRowsModel {
                                    rows: screen.transferController.transferCards
                                }
                                Rectangle {
                                    id: transferCard
                                    required property var row
                                    readonly property bool downloading: screen.transferController.downloadingDcId === transferCard.row.id
                                    objectName: "transferCard:" + transferCard.row.id
                                    width: transferList.width
                                    implicitHeight: transferColumn.implicitHeight + 24
                                    radius: 12
                                    color: TC.card
                                    border.color: transferCard.row.canReceive ? Qt.rgba(0.937, 0.424, 0, 0.35) : TC.border
                                    ColumnLayout {
                                        id: transferColumn
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.top: parent.top
                                        anchors.margins: 12
                                        spacing: 6
                                        RowLayout {
                                            spacing: 8
                                            Label { text: "#" + transferCard.row.id; color: TC.text1; font.bold: true; font.pixelSize: 15 }
                                            StockReceivingBadge { label: transferCard.row.badge; tone: transferCard.row.tone }
                                            Item { Layout.fillWidth: true }
                                            Label { text: transferCard.row.reference; color: TC.text2 }
                                        }
                                        RowLayout {
                                            spacing: 6
                                            Label { text: "\u2302"; color: TC.text3 }
                                            Label {
                                                Layout.fillWidth: true
                                                text: transferCard.row.shop
                                                color: TC.text1
                                                elide: Text.ElideRight
                                            }
                                            Label { text: "\u25A6"; color: TC.text3 }
                                            Label { objectName: "transferDate"; text: transferCard.row.date; color: TC.text2 }
                                        }
                                        RowLayout {
                                            spacing: 4
                                            Label { objectName: "transferItems"; text: transferCard.row.itemsText; color: TC.text2 }
                                            Item { Layout.fillWidth: true }
                                            CardAction {
                                                objectName: "receiveButton"
                                                visible: transferCard.row.canReceive
                                                text: "Receive"
                                                tone: "#EF6C00"
                                                onClicked: if (screen.navigator) screen.navigator.push("/receive-incoming-transfer", transferCard.row.id)
                                            }
                                            CardAction {
                                                objectName: "viewButton"
                                                text: "View"
                                                onClicked: if (screen.navigator) screen.navigator.push("/receive-incoming-transfer", transferCard.row.id)
                                            }
                                            CardAction {
                                                objectName: "viewDcButton"
                                                visible: transferCard.row.hasDc
                                                text: transferCard.downloading ? "Loading..." : "View DC"
                                                tone: screen.indigo
                                                onClicked: if (!transferCard.downloading) screen.transferController.viewDc(transferCard.row.id, transferCard.row.challanName)
                                            }
                                        }
                                    }
                                }
                            }
                            // After the last card: the next page.
                            Item {
                                width: transferList.width
                                height: screen.transferController.hasMore ? 52 : 0
                                CardAction {
                                    objectName: "transfersLoadMore"
                                    anchors.centerIn: parent
                                    visible: screen.transferController.hasMore
                                    text: "Load more"
                                    tone: screen.accent
                                    onClicked: screen.transferController.loadMore()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
