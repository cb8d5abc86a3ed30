pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// The order's info, contact, shipment and label cards.
ColumnLayout {
    id: part
    required property CloudKitchenOrderPage page
    readonly property var order: part.page.page

    function openBooking() {
        const booking = part.page.newBooking()
        if (!booking)
            return
        bookDialog.booking = booking
        bookDialog.open()
        booking.loadRates()
    }
    spacing: 12
    RelayDetailCard {
        objectName: "infoCard"
        Layout.fillWidth: true
        title: part.order.infoTitle ?? ""
        rows: part.order.infoRows ?? []
    }
    RelayDetailCard {
        objectName: "contactCard"
        visible: (part.order.contactTitle ?? "") !== ""
        Layout.fillWidth: true
        title: part.order.contactTitle ?? ""
        rows: part.order.contactRows ?? []
        moreRows: part.order.orderedByRows ?? []
    }
    RelayDetailCard {
        objectName: "shipmentCard"
        visible: part.order.hasShipment === true || part.order.canBook === true
        Layout.fillWidth: true
        title: "Shipment"
        rows: part.order.shipmentRows ?? []
        Label {
            visible: part.order.canBook === true
            text: "No shipment booked yet."
            color: TC.text2
        }
        RelayPageButton {
            objectName: "bookDelivery"
            visible: part.order.canBook === true
            text: "\uD83D\uDE9A  Book Delivery"
            accent: "#FF6F00"
            onClicked: part.openBooking()
        }
    }
    RelayDetailCard {
        objectName: "labelCard"
        visible: part.order.labelShown === true
        Layout.fillWidth: true
        title: "Label"
        RelayPageButton {
            id: labelButton
            objectName: "printLabel"
            accent: "#FF6F00"
            enabled: !part.page.labelBusy
            text: part.page.labelBusy ? "Generating…" : "\uD83C\uDFF7  Print Shipping Label"
            onClicked: part.page.printShippingLabel()
            BusyIndicator {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                visible: part.page.labelBusy
                running: visible
                implicitWidth: 20
                implicitHeight: 20
                Material.accent: "#FF6F00"
            }
        }
    }

    BookDeliveryDialog {
        id: bookDialog
        onFinished: {
            const booking = bookDialog.booking
            bookDialog.booking = null
            part.page.bookingClosed(booking)
        }
    }
}
