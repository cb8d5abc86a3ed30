pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Customers

// One customer: the profile column, the latest orders and the unpaid orders
// by month, which the cashier selects, marks paid and prints.
Rectangle {
    id: screen
    required property CustomerDetailController controller
    // The application's navigator: pop() goes back.
    property var navigator: null
    readonly property color accent: "#FF6F00"
    readonly property color green: "#2E7D32"
    readonly property color red: "#C62828"
    readonly property color orange: "#EF6C00"

    objectName: "customerDetailScreen"
    color: TC.page

    component StatChip: Rectangle {
        id: chip
        property string value
        property string label
        property color tint: "#FF6F00"
        Layout.fillWidth: true
        implicitHeight: 64
        radius: 10
        color: Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b, 0.08)
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 2
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: chip.value
                font.bold: true
                font.pixelSize: 18
                color: chip.tint
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: chip.label
                font.pixelSize: 11
                color: TC.text3
            }
        }
    }

    component InfoRow: RowLayout {
        id: info
        property string glyph
        property string text
        Layout.fillWidth: true
        spacing: 10
        Label {
            text: info.glyph
            color: TC.text3
            font.pixelSize: 15
        }
        Label {
            Layout.fillWidth: true
            text: info.text
            color: TC.text1
            elide: Text.ElideRight
        }
    }

    component Cell: Label {
        property int share: 1
        Layout.fillWidth: true
        Layout.preferredWidth: share
        elide: Text.ElideRight
        color: TC.text1
    }

    component HeadCell: Label {
        property int share: 1
        Layout.fillWidth: true
        Layout.preferredWidth: share
        font.bold: true
        font.pixelSize: 12
        color: TC.text2
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // App bar
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: TC.card
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 12
                ToolButton {
                    objectName: "detailBack"
                    text: "\u2190"
                    font.pixelSize: 20
                    onClicked: if (screen.navigator) screen.navigator.pop()
                }
                Label {
                    objectName: "detailTitle"
                    Layout.fillWidth: true
                    text: screen.controller.customerName.length > 0 ? screen.controller.customerName : "Customer Detail"
                    font.pixelSize: 20
                    font.bold: true
                    color: TC.text1
                    elide: Text.ElideRight
                }
                ToolButton {
                    objectName: "duesPrintButton"
                    visible: screen.controller.currentTab === 1 && screen.controller.dueCount > 0
                    text: "\u2399"
                    font.pixelSize: 20
                    ToolTip.visible: hovered
                    ToolTip.text: "Print Dues Statement"
                    onClicked: screen.controller.printStatement()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Profile column
            Rectangle {
                Layout.preferredWidth: 300
                Layout.fillHeight: true
                color: TC.card

                BusyIndicator {
                    objectName: "profileSpinner"
                    anchors.centerIn: parent
                    visible: running
                    running: screen.controller.isLoadingCustomer && Object.keys(screen.controller.customer).length === 0
                }

                Flickable {
                    anchors.fill: parent
                    visible: !(screen.controller.isLoadingCustomer && Object.keys(screen.controller.customer).length === 0)
                    contentHeight: profile.implicitHeight + 40
                    clip: true
                    ColumnLayout {
                        id: profile
                        x: 20
                        y: 20
                        width: parent.width - 40
                        spacing: 12

                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: 72
                            implicitHeight: 72
                            radius: 36
                            color: Qt.rgba(1, 0.435, 0, 0.15)
                            Label {
                                objectName: "profileInitials"
                                anchors.centerIn: parent
                                text: screen.controller.initials
                                color: screen.accent
                                font.pixelSize: 26
                                font.bold: true
                            }
                        }
                        Label {
                            objectName: "profileName"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: screen.controller.customerName.length > 0 ? screen.controller.customerName : "\u2014"
                            font.pixelSize: 18
                            font.bold: true
                            color: TC.text1
                            elide: Text.ElideRight
                        }
                        InfoRow {
                            objectName: "profilePhone"
                            glyph: "\u260E"
                            text: screen.controller.customerPhone.length > 0 ? screen.controller.customerPhone : "\u2014"
                        }
                        InfoRow {
                            objectName: "profileEmail"
                            visible: screen.controller.customerEmail.length > 0
                            glyph: "\u2709"
                            text: screen.controller.customerEmail
                        }
                        InfoRow {
                            objectName: "profileCompany"
                            visible: screen.controller.customerCompanyName.length > 0
                            glyph: "\u2302"
                            text: screen.controller.customerCompanyName
                        }
                        InfoRow {
                            objectName: "profileGstin"
                            visible: screen.controller.customerGstin.length > 0
                            glyph: "#"
                            text: "GSTIN: " + screen.controller.customerGstin
                        }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TC.divider }

                        ColumnLayout {
                            objectName: "profileLoyalty"
                            Layout.fillWidth: true
                            visible: screen.controller.hasLoyalty
                            spacing: 8
                            Label { text: "Loyalty"; font.bold: true; color: TC.text1 }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                StatChip { objectName: "loyaltyPoints"; value: screen.controller.loyaltyPoints; label: "Points" }
                                StatChip { objectName: "loyaltyOrders"; value: screen.controller.loyaltyOrders; label: "Orders" }
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 1
                            color: TC.divider
                            visible: screen.controller.hasLoyalty
                        }

                        ColumnLayout {
                            objectName: "profileDues"
                            Layout.fillWidth: true
                            visible: screen.controller.dueCount > 0
                            spacing: 8
                            Label { text: "Outstanding Dues"; font.bold: true; color: TC.text1 }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                StatChip {
                                    objectName: "duesOrdersTile"
                                    value: String(screen.controller.dueCount)
                                    label: "Orders"
                                    tint: screen.orange
                                }
                                StatChip {
                                    objectName: "duesTotalTile"
                                    value: screen.controller.grandTotalText
                                    label: "Total"
                                    tint: screen.red
                                }
                            }
                        }
                        RowLayout {
                            objectName: "profileNoDues"
                            visible: screen.controller.dueCount === 0
                            spacing: 8
                            Label { text: "\u2714"; color: screen.green; font.pixelSize: 18 }
                            Label { text: "No outstanding dues"; color: TC.text2 }
                        }
                    }
                }
            }

            Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: TC.divider }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                TabBar {
                    id: tabs
                    objectName: "detailTabs"
                    Layout.fillWidth: true
                    currentIndex: screen.controller.currentTab
                    onCurrentIndexChanged: screen.controller.currentTab = currentIndex
                    TabButton { objectName: "ordersTab"; text: "Orders"; font.capitalization: Font.MixedCase }
                    TabButton { objectName: "duesTab"; text: "Dues"; font.capitalization: Font.MixedCase }
                }

                StackLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    currentIndex: tabs.currentIndex

                    // Orders tab
                    Item {
                        BusyIndicator {
                            objectName: "ordersSpinner"
                            anchors.centerIn: parent
                            visible: running
                            running: screen.controller.isLoadingOrders
                        }
                        Label {
                            objectName: "ordersNotice"
                            anchors.centerIn: parent
                            width: parent.width - 80
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            visible: !screen.controller.isLoadingOrders && screen.controller.orderRows.length === 0
                            text: screen.controller.ordersMessage.length > 0 ? screen.controller.ordersMessage : "No orders found"
                            color: TC.text2
                        }
                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: 16
                            visible: !screen.controller.isLoadingOrders && screen.controller.orderRows.length > 0
                            spacing: 0
                            RowLayout {
                                Layout.fillWidth: true
                                Layout.bottomMargin: 8
                                spacing: 8
                                HeadCell { text: "Order #"; share: 3 }
                                HeadCell { text: "Date"; share: 3 }
                                HeadCell { text: "Type"; share: 3 }
                                HeadCell { text: "Items"; share: 1 }
                                HeadCell { text: "Amount"; share: 3 }
                                HeadCell { text: "Status"; share: 2 }
                            }
                            ListView {
                                objectName: "ordersList"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                clip: true
                                model: screen.controller.orderRows
                                delegate: Rectangle {
                                    id: orderRow
                                    required property var modelData
                                    required property int index
                                    objectName: "orderRow:" + index
                                    width: ListView.view.width
                                    implicitHeight: 44
                                    color: "transparent"
                                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: TC.divider }
                                    RowLayout {
                                        anchors.fill: parent
                                        spacing: 8
                                        Cell { text: orderRow.modelData.number; share: 3; font.bold: true }
                                        Cell { text: orderRow.modelData.date; share: 3 }
                                        Cell { text: orderRow.modelData.type; share: 3 }
                                        Cell { text: orderRow.modelData.items; share: 1 }
                                        Cell { text: orderRow.modelData.amount; share: 3 }
                                        Item {
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 2
                                            implicitHeight: 24
                                            Rectangle {
                                                readonly property color tint: orderRow.modelData.paid ? screen.green : screen.orange
                                                anchors.verticalCenter: parent.verticalCenter
                                                width: badge.implicitWidth + 16
                                                height: 22
                                                radius: 11
                                                color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
                                                Label {
                                                    id: badge
                                                    objectName: "orderStatus"
                                                    anchors.centerIn: parent
                                                    text: orderRow.modelData.paid ? "Paid" : "Unpaid"
                                                    color: parent.tint
                                                    font.pixelSize: 11
                                                    font.bold: true
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }

                    // Dues tab
                    Item {
                        BusyIndicator {
                            objectName: "duesSpinner"
                            anchors.centerIn: parent
                            visible: running
                            running: screen.controller.isLoadingDues
                        }
                        ColumnLayout {
                            objectName: "duesNotice"
                            anchors.centerIn: parent
                            width: parent.width - 80
                            visible: !screen.controller.isLoadingDues && screen.controller.dueCount === 0
                            spacing: 10
                            Label {
                                Layout.alignment: Qt.AlignHCenter
                                text: screen.controller.duesMessage.length > 0 ? "\u26A0" : "\u2714"
                                color: screen.controller.duesMessage.length > 0 ? screen.orange : screen.green
                                font.pixelSize: 40
                            }
                            Label {
                                objectName: "cachedDueLine"
                                Layout.alignment: Qt.AlignHCenter
                                visible: screen.controller.showingCachedDues
                                text: screen.controller.cachedDueLine
                                font.bold: true
                                font.pixelSize: 18
                                color: TC.text1
                            }
                            Label {
                                objectName: "duesMessage"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                                text: screen.controller.duesMessage.length > 0 ? screen.controller.duesMessage : "No outstanding dues"
                                color: TC.text2
                            }
                        }
                        ColumnLayout {
                            anchors.fill: parent
                            visible: !screen.controller.isLoadingDues && screen.controller.dueCount > 0
                            spacing: 0

                            // Toolbar
                            Rectangle {
                                Layout.fillWidth: true
                                implicitHeight: 56
                                color: TC.card
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 12
                                    anchors.rightMargin: 12
                                    spacing: 12
                                    Button {
                                        objectName: "selectAllButton"
                                        flat: true
                                        font.capitalization: Font.MixedCase
                                        text: screen.controller.allSelected ? "\u2612  Deselect All" : "\u2611  Select All"
                                        onClicked: screen.controller.allSelected ? screen.controller.clearDueSelection()
                                                                                 : screen.controller.selectAllDues()
                                    }
                                    Item { Layout.fillWidth: true }
                                    Label {
                                        objectName: "selectionText"
                                        visible: screen.controller.selectedCount > 0
                                        text: screen.controller.selectionText
                                        font.bold: true
                                        color: TC.text1
                                    }
                                    FilledButton {
                                        objectName: "markPaidButton"
                                        visible: screen.controller.selectedCount > 0
                                        enabled: !screen.controller.isMarkingPaid
                                        font.capitalization: Font.MixedCase
                                        text: "\u2714  Mark as Paid"
                                        fill: screen.green
                                        textColor: "white"
                                        onClicked: {
                                            markPaidDialog.method = "Cash"
                                            markPaidDialog.open()
                                        }
                                    }
                                }
                            }

                            ListView {
                                objectName: "duesList"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                clip: true
                                // Kept by month and order: a tick changes its own row, so
                                // the list stays where the cashier scrolled it.
                                model: KeyedRowsModel {
                                    keyField: "label"
                                    rows: screen.controller.dueMonths
                                }
                                bottomMargin: 24
                                delegate: ColumnLayout {
                                    id: month
                                    required property var row
                                    width: ListView.view.width
                                    spacing: 0
                                    Rectangle {
                                        objectName: "monthHeader:" + month.row.label
                                        Layout.fillWidth: true
                                        implicitHeight: 40
                                        color: TC.page
                                        RowLayout {
                                            anchors.fill: parent
                                            anchors.leftMargin: 16
                                            anchors.rightMargin: 16
                                            Label { text: month.row.label; font.bold: true; color: TC.text1 }
                                            Item { Layout.fillWidth: true }
                                            Label {
                                                objectName: "monthSummary"
                                                text: month.row.summary
                                                color: screen.orange
                                                font.bold: true
                                            }
                                        }
                                    }
                                    Repeater {
                                        model: KeyedRowsModel {
                                            rows: month.row.orders
                                        }
                                        delegate: Rectangle {
                                            id: due
                                            required property var row
                                            objectName: "dueRow:" + due.row.id
                                            Layout.fillWidth: true
                                            implicitHeight: 48
                                            color: due.row.selected ? Qt.rgba(1, 0.435, 0, 0.08) : TC.card
                                            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: TC.divider }
                                            MouseArea {
                                                anchors.fill: parent
                                                onClicked: screen.controller.toggleDueSelection(due.row.id)
                                            }
                                            RowLayout {
                                                anchors.fill: parent
                                                anchors.leftMargin: 8
                                                anchors.rightMargin: 16
                                                spacing: 8
                                                CheckBox {
                                                    objectName: "dueCheck"
                                                    checked: due.row.selected
                                                    onClicked: screen.controller.toggleDueSelection(due.row.id)
                                                }
                                                Cell { text: due.row.number; share: 3; font.bold: true }
                                                Cell { text: due.row.date; share: 3 }
                                                Cell { text: due.row.items; share: 2 }
                                                Cell {
                                                    text: due.row.amount
                                                    share: 3
                                                    color: screen.red
                                                    font.bold: true
                                                    horizontalAlignment: Text.AlignRight
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: markPaidDialog
        objectName: "markPaidDialog"
        background: PopupFrame { color: TC.page }
        property string method: "Cash"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 420
        title: "Mark as Paid"

        ColumnLayout {
            anchors.fill: parent
            spacing: 12
            Label {
                objectName: "markPaidTotal"
                text: "Total: " + screen.controller.selectedTotalText
                color: screen.accent
                font.bold: true
                font.pixelSize: 18
            }
            Label { text: "Payment Method:"; color: TC.text2 }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: ["Cash", "Card", "UPI", "Bank Transfer"]
                    delegate: Button {
                        id: chip
                        required property string modelData
                        objectName: "method:" + chip.modelData
                        text: chip.modelData
                        checkable: true
                        checked: markPaidDialog.method === chip.modelData
                        font.capitalization: Font.MixedCase
                        onClicked: markPaidDialog.method = chip.modelData
                    }
                }
            }
        }

        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "markPaidCancel"
                Layout.bottomMargin: 12
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: markPaidDialog.close()
            }
            FilledButton {
                objectName: "markPaidConfirm"
                Layout.bottomMargin: 12
                Layout.rightMargin: 16
                text: "Confirm"
                enabled: !screen.controller.isMarkingPaid
                font.capitalization: Font.MixedCase
                fill: screen.green
                textColor: "white"
                onClicked: {
                    markPaidDialog.close()
                    screen.controller.confirmMarkPaid(markPaidDialog.method)
                }
            }
        }
    }
}
