pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Orders

// The orders list: source buttons, the cloud-kitchen tab when the relay is
// paired, filters, the table with its states and the page controls, and
// the dialogs of a status change over it all.
Item {
    id: screen
    objectName: "ordersListScreen"
    required property OrdersScreenController controller
    readonly property OrdersController orders: screen.controller.orders
    readonly property OrderStatusRoad road: screen.controller.statusRoad
    readonly property color accent: "#FF6F00"

    Component.onCompleted: screen.controller.open()

    Rectangle {
        anchors.fill: parent
        color: TC.page
    }

    // Nobody logged in: this panel and nothing else.
    Column {
        objectName: "loginRequired"
        visible: !screen.controller.loggedIn
        anchors.centerIn: parent
        width: 420
        spacing: 14
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            radius: 36
            color: Qt.rgba(1, 0.435, 0, 0.1)
            Label {
                anchors.centerIn: parent
                text: "\u{1F512}"
                font.pixelSize: 30
            }
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Login Required"
            color: TC.text1
            font.pixelSize: 20
            font.bold: true
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Please log in to your account to view and manage your orders."
            color: TC.text2
            font.pixelSize: 14
        }
        FilledButton {
            font.capitalization: Font.MixedCase
            objectName: "loginButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Login to Continue"
            onClicked: screen.controller.login()
        }
    }

    ColumnLayout {
        objectName: "ordersBody"
        visible: screen.controller.loggedIn
        anchors.fill: parent
        spacing: 0

        // Title and source buttons.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 6
            Label {
                text: "Orders"
                color: TC.text1
                font.pixelSize: 22
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            Repeater {
                model: screen.controller.retail ? [] : screen.controller.sources
                delegate: Rectangle {
                    id: sourceButton
                    required property var modelData
                    readonly property bool chosen: screen.orders.selectedSource === sourceButton.modelData.value
                    objectName: "source:" + sourceButton.modelData.label
                    implicitWidth: sourceRow.implicitWidth + 16
                    implicitHeight: 32
                    radius: 8
                    color: sourceButton.chosen ? screen.accent : "transparent"
                    border.color: sourceButton.chosen ? screen.accent : TC.border
                    Row {
                        id: sourceRow
                        anchors.centerIn: parent
                        spacing: 4
                        Label {
                            text: sourceButton.modelData.icon
                            color: sourceButton.chosen ? "white" : TC.text2
                            font.pixelSize: 12
                        }
                        Label {
                            text: sourceButton.modelData.label
                            color: sourceButton.chosen ? "white" : TC.text1
                            font.pixelSize: 11
                            font.weight: sourceButton.chosen ? Font.DemiBold : Font.Normal
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: screen.controller.chooseSource(sourceButton.modelData.value)
                    }
                }
            }
        }

        // Tabs, only while pre-orders are on or the relay is paired.
        Row {
            objectName: "tabStrip"
            readonly property bool shown: screen.controller.cloudKitchenOn || screen.controller.preOrdersOn
            visible: shown
            Layout.fillWidth: true
            Layout.preferredHeight: shown ? 44 : 0
            Layout.leftMargin: 16
            spacing: 24
            Repeater {
                model: {
                    const tabs = [{ key: "all", label: "All Orders" }]
                    if (screen.controller.preOrdersOn)
                        tabs.push({ key: "pre", label: "Pre-Orders" })
                    if (screen.controller.cloudKitchenOn)
                        tabs.push({ key: "cloud", label: screen.controller.cloudKitchenLabel })
                    return tabs
                }
                delegate: Item {
                    id: tab
                    required property var modelData
                    readonly property bool active: tab.modelData.key === "cloud" ? screen.controller.showCloudKitchen
                        : tab.modelData.key === "pre" ? screen.controller.showPreOrders
                        : !screen.controller.showCloudKitchen && !screen.controller.showPreOrders
                    objectName: "tab:" + tab.modelData.key
                    width: tabText.implicitWidth + 8
                    height: 44
                    Label {
                        id: tabText
                        objectName: "tabText"
                        anchors.centerIn: parent
                        text: tab.modelData.label
                        color: tab.active ? screen.accent : "#757575"
                        font.pixelSize: 14
                        font.weight: tab.active ? Font.DemiBold : Font.Medium
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 2
                        visible: tab.active
                        color: screen.accent
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: tab.modelData.key === "cloud" ? screen.controller.openCloudKitchen()
                                 : tab.modelData.key === "pre" ? screen.controller.openPreOrders()
                                 : screen.controller.showAllOrders()
                    }
                }
            }
        }

        // The tab's content comes from the pre-orders, made once when first
        // shown and given the tab as it is made.
        Item {
            id: preOrderHost
            objectName: "preOrdersTab"
            readonly property bool shown: screen.controller.showPreOrders
            property Item content: null
            visible: shown
            Layout.fillWidth: true
            Layout.fillHeight: shown
            onShownChanged: {
                if (!preOrderHost.shown || preOrderHost.content || !screen.controller.preOrderTab)
                    return
                const maker = Qt.createComponent(screen.controller.preOrderTab.content)
                preOrderHost.content = maker.createObject(preOrderHost, { "tab": screen.controller.preOrderTab }) as Item
            }
        }

        Loader {
            objectName: "cloudKitchenTab"
            active: screen.controller.showCloudKitchen
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: active
            source: active && screen.controller.relayTab ? screen.controller.relayTab.content : ""
        }

        ColumnLayout {
            objectName: "ordersView"
            visible: !screen.controller.showCloudKitchen && !screen.controller.showPreOrders
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            OrdersFilterBar {
                Layout.fillWidth: true
                controller: screen.controller
            }
            Rectangle {
                objectName: "offlineStrip"
                visible: screen.orders.isOfflineMode
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                color: "#FB8C00"
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 8
                    spacing: 10
                    Label {
                        text: "\u{1F4F5}"
                        color: "white"
                    }
                    Label {
                        objectName: "offlineText"
                        Layout.fillWidth: true
                        text: "Offline \u2014 showing locally saved orders. Connect to sync with server."
                        color: "white"
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    Button {
                        font.capitalization: Font.MixedCase
                        objectName: "offlineRetry"
                        text: "Retry"
                        flat: true
                                            onClicked: screen.controller.retry()
                    }
                }
            }

            Item {
                objectName: "listArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                readonly property bool loadingView: screen.orders.isLoading && screen.controller.rows.length === 0
                readonly property bool errorView: !loadingView && screen.orders.listMessage !== "" && !screen.orders.isOfflineMode
                readonly property bool tableView: !loadingView && !errorView && screen.controller.rows.length > 0

                Column {
                    objectName: "loadingView"
                    visible: parent.loadingView
                    anchors.centerIn: parent
                    spacing: 12
                    BusyIndicator {
                        anchors.horizontalCenter: parent.horizontalCenter
                        running: parent.visible
                    }
                    Label {
                        text: "Loading orders..."
                        color: TC.text2
                        font.pixelSize: 14
                    }
                }
                ErrorStateWidget {
                    id: errorPanel
                    objectName: "ordersError"
                    visible: parent.errorView
                    anchors.fill: parent
                    message: screen.orders.listMessage
                    Component.onCompleted: errorPanel.onRetry = function() { screen.controller.reload() }
                }
                OrdersTable {
                    visible: parent.tableView
                    anchors.fill: parent
                    controller: screen.controller
                }
                Column {
                    objectName: "emptyState"
                    visible: !parent.loadingView && !parent.errorView && !parent.tableView
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 32, 520)
                    spacing: 12
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 80
                        height: 80
                        radius: 40
                        color: Qt.rgba(1, 0.435, 0, 0.1)
                        Label {
                            anchors.centerIn: parent
                            text: screen.controller.emptyIcon
                            color: screen.accent
                            font.pixelSize: 32
                        }
                    }
                    Label {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "No Orders Found"
                        color: TC.text1
                        font.pixelSize: 18
                        font.bold: true
                    }
                    Label {
                        objectName: "emptyMessage"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: screen.controller.emptyMessage
                        color: TC.text2
                        font.pixelSize: 14
                    }
                    Button {
                        font.capitalization: Font.MixedCase
                        objectName: "emptyReset"
                        anchors.horizontalCenter: parent.horizontalCenter
                        flat: true
                                            text: "\u21BB  Reset"
                        onClicked: screen.controller.resetFilters()
                    }
                }
                BusyIndicator {
                    objectName: "pageLoading"
                    anchors.centerIn: parent
                    visible: screen.orders.isPageLoading
                    running: visible
                }
            }

            OrdersPageControls {
                objectName: "pageControls"
                visible: screen.controller.rows.length > 0
                Layout.fillWidth: true
                controller: screen.controller
            }
        }
    }

    DraftLoadingOverlay {
        visible: screen.controller.draftLoader.loading
    }
    StatusReasonDialog {
        visible: screen.road.dialog === "reason"
        road: screen.road
    }
    StatusConfirmationDialog {
        visible: screen.road.dialog === "confirm"
        road: screen.road
    }
    DispatchDialog {
        visible: screen.road.dialog === "dispatch"
        road: screen.road
    }
    CancelReasonDialog {
        visible: screen.controller.cancellation.reasonOpen
        cancellation: screen.controller.cancellation
    }
    // The delivery desk's weight confirmation and cancel question, made
    // once with the desk it belongs to.
    Item {
        id: courierHost
        objectName: "courierOverlay"
        anchors.fill: parent
        property Item content: null
        Component.onCompleted: {
            const desk = screen.controller.courierDesk
            if (!desk)
                return
            const maker = Qt.createComponent(desk.overlay)
            courierHost.content = maker.createObject(courierHost, { "desk": desk }) as Item
        }
    }
    OrderBusyOverlay {
        objectName: "ordersBusyOverlay"
        visible: screen.controller.cancellation.loading || screen.controller.groupKot.loading
    }
}
