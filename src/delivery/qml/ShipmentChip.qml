import QtQuick
import Brelvo.Delivery

// The booked shipment: courier and air waybill when known.
RelayChip {
    property string courierName
    property string awbCode

    objectName: "shipmentChip"
    text: RelayBadges.shipmentText(courierName, awbCode)
    glyph: "\uD83D\uDE9A"
    tint: "#3949AB"
}
