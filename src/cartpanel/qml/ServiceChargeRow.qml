import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.CartPanel

// The branch's service charge on this cart, with "Remove" or "Add back".
RowLayout {
    id: row
    required property PricingSectionController pricing

    spacing: 8

    Label {
        text: "\u{1F6CE}"
        font.pixelSize: 14
    }
    Label {
        objectName: "serviceChargeLabel"
        Layout.fillWidth: true
        text: row.pricing.serviceChargeLabel
        elide: Text.ElideRight
        font.pixelSize: 14
        font.strikeout: row.pricing.serviceChargeWaived
        color: row.pricing.serviceChargeWaived ? TC.icon : TC.text1
    }
    Label {
        objectName: "serviceChargeAmount"
        text: row.pricing.serviceChargeText
        font.pixelSize: 14
        color: row.pricing.serviceChargeWaived ? TC.icon : TC.text1
    }
    Label {
        objectName: "serviceChargeInclTax"
        visible: row.pricing.serviceChargeInclTax
        text: "incl. tax"
        font.pixelSize: 11
        font.italic: true
        color: TC.text2
    }
    Label {
        objectName: "serviceChargeAction"
        text: row.pricing.serviceChargeWaived ? "Add back" : "Remove"
        font.pixelSize: 13
        font.bold: true
        color: row.pricing.serviceChargeBusy ? TC.text3 : "#FF6F00"
        MouseArea {
            anchors.fill: parent
            anchors.margins: -6
            enabled: !row.pricing.serviceChargeBusy
            onClicked: row.pricing.toggleServiceCharge(!row.pricing.serviceChargeWaived)
        }
    }
}
