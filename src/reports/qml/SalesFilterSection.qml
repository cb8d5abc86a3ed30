pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Reports

// The order filters: search, order status, payment status and the date
// box in one row; Reset and Apply Filters under it. The search and the
// statuses reach only the order list.
Rectangle {
    id: section
    required property ReportsController controller
    signal dateBoxClicked()
    readonly property var orderChoices: withAll("All Status", controller.orderStatusOptions)
    readonly property var paymentChoices: withAll("All Payment Status", controller.paymentStatusOptions)

    // The "All" item (no value) before the controller's options.
    function withAll(name, options) {
        const list = [{ id: null, name: name }]
        for (let i = 0; i < options.length; ++i)
            list.push(options[i])
        return list
    }

    function indexOf(choices, id) {
        for (let i = 0; i < choices.length; ++i)
            if (choices[i].id === id || (choices[i].id === null && (id === undefined || id === null)))
                return i
        return 0
    }

    objectName: "filterSection"
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: TC.card
    border.color: TC.border

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Label {
            text: "Filters"
            color: TC.text1
            font.pixelSize: 16
            font.bold: true
        }

        Row {
            id: fields
            width: parent.width
            spacing: 12
            readonly property real fieldWidth: (width - 3 * spacing) / 4

            TextField {
                objectName: "searchField"
                width: fields.fieldWidth
                placeholderText: "Search Order ID"
                leftPadding: 32
                onTextChanged: section.controller.searchQuery = text
                Label {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "⚲"
                    color: TC.text3
                }
            }
            Column {
                width: fields.fieldWidth
                Label {
                    text: "Order Status"
                    color: TC.text3
                    font.pixelSize: 11
                }
                ComboBox {
                    objectName: "orderStatusChoice"
                    popup.background: PopupFrame { radius: 4 }
                    width: parent.width
                    model: section.orderChoices
                    textRole: "name"
                    currentIndex: section.indexOf(section.orderChoices, section.controller.selectedOrderStatus)
                    onActivated: (index) => section.controller.selectedOrderStatus = section.orderChoices[index].id
                }
            }
            Column {
                width: fields.fieldWidth
                Label {
                    text: "Payment Status"
                    color: TC.text3
                    font.pixelSize: 11
                }
                ComboBox {
                    objectName: "paymentStatusChoice"
                    popup.background: PopupFrame { radius: 4 }
                    width: parent.width
                    model: section.paymentChoices
                    textRole: "name"
                    currentIndex: section.indexOf(section.paymentChoices, section.controller.selectedPaymentStatus)
                    onActivated: (index) => section.controller.selectedPaymentStatus = section.paymentChoices[index].id
                }
            }
            Rectangle {
                objectName: "dateBox"
                width: fields.fieldWidth
                height: 44
                anchors.bottom: parent.bottom
                radius: 6
                color: "transparent"
                border.color: TC.border
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Label {
                        text: "📅"
                        font.pixelSize: 14
                    }
                    Label {
                        objectName: "dateBoxText"
                        text: section.controller.dateBoxText
                        color: section.controller.hasDateRange ? TC.text1 : TC.text3
                        font.pixelSize: 13
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: section.dateBoxClicked()
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 10
            Button {
                objectName: "resetButton"
                text: "Reset"
                flat: true
                onClicked: section.controller.clearFilters()
            }
            FilledButton {
                objectName: "applyButton"
                text: "Apply Filters"
                onClicked: section.controller.applyFilters()
            }
        }
    }
}
