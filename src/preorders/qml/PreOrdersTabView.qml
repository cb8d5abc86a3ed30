pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.PreOrders

// The Pre-Orders tab of the orders screen: loading, the empty state, or the
// toolbar, the header and the rows, with the status and balance dialogs.
Item {
    id: view
    objectName: "preOrdersTabView"
    required property PreOrdersTab tab
    anchors.fill: parent
    readonly property color accent: "#FF6F00"
    readonly property var columns: [
        { label: "Order #", width: 130 }, { label: "Customer", width: 150 },
        { label: "Scheduled For", width: 165 }, { label: "Placed On", width: 150 },
        { label: "Advance Paid", width: 110 }, { label: "Balance Due", width: 110 },
        { label: "Payment", width: 90 }, { label: "Actions", width: 0 }]

    Column {
        objectName: "preOrdersLoading"
        visible: view.tab.loading && view.tab.listEmpty
        anchors.centerIn: parent
        BusyIndicator {
            running: parent.visible
        }
    }

    Column {
        objectName: "preOrdersEmpty"
        visible: !view.tab.loading && view.tab.listEmpty
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 80
            height: 80
            radius: 40
            color: Qt.rgba(0.37, 0.21, 0.69, 0.1)
            Label {
                anchors.centerIn: parent
                text: "\u{1F4C5}"
                font.pixelSize: 32
            }
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "No Pre-Orders"
            color: TC.text1
            font.pixelSize: 18
            font.bold: true
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Pre-orders placed from the POS will appear here."
            color: TC.text2
            font.pixelSize: 14
        }
        Button {
            objectName: "emptyRefresh"
            anchors.horizontalCenter: parent.horizontalCenter
            font.capitalization: Font.MixedCase
            text: "Refresh"
            flat: true
            onClicked: view.tab.refresh()
        }
    }

    ColumnLayout {
        objectName: "preOrdersTable"
        visible: !view.tab.listEmpty
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 16
            Label {
                objectName: "preOrdersCount"
                text: view.tab.countText
                color: TC.text1
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            TextField {
                objectName: "preOrdersSearch"
                Layout.preferredWidth: 260
                placeholderText: "Search order #\u2026"
                text: view.tab.search
                onTextEdited: view.tab.search = text
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "preOrdersRefresh"
                visible: !view.tab.loading
                font.capitalization: Font.MixedCase
                text: "\u21BB  Refresh"
                flat: true
                onClicked: view.tab.refresh()
            }
            BusyIndicator {
                objectName: "preOrdersRefreshing"
                visible: view.tab.loading
                running: visible
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
            }
        }
        Rectangle {
            objectName: "preOrdersHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            color: Qt.rgba(1, 0.435, 0, 0.05)
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: view.columns
                    delegate: Label {
                        required property var modelData
                        width: modelData.width > 0 ? modelData.width : 200
                        text: modelData.label
                        color: TC.text2
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                }
            }
        }
        ListView {
            objectName: "preOrderRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: view.tab.rows
            ScrollBar.vertical: ScrollBar {}
            delegate: PreOrderTableRow {
                width: ListView.view.width
                tab: view.tab
            }
        }
    }

    PreOrderStatusDialog {
        visible: view.tab.dialog === "status"
        tab: view.tab
    }
    PreOrderBalanceDialog {
        visible: view.tab.dialog === "balance"
        tab: view.tab
    }
}
