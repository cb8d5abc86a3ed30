import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.CartPanel

// The money rows under the cart lines.
ColumnLayout {
    id: section
    required property PricingSectionController pricing

    objectName: "pricingSection"
    spacing: 6

    component MoneyRow: RowLayout {
        property string label: ""
        property string amount: ""
        property color tint: "#424242"
        property bool strong: false
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: parent.label
            elide: Text.ElideRight
            font.pixelSize: parent.strong ? 16 : 14
            font.bold: parent.strong
            color: parent.tint
        }
        Label {
            text: parent.amount
            font.pixelSize: parent.strong ? 16 : 14
            font.bold: parent.strong
            color: parent.tint
        }
    }

    Item {
        Layout.preferredHeight: 4
    }
    MoneyRow {
        objectName: "subtotalRow"
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        label: "Subtotal"
        amount: section.pricing.subtotalText
    }
    Repeater {
        model: section.pricing.taxRows
        delegate: MoneyRow {
            required property var modelData
            required property int index
            objectName: "taxRow_" + index
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            label: modelData.label
            amount: modelData.amount
            tint: "#616161"
        }
    }
    MoneyRow {
        objectName: "totalTaxRow"
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.taxRows.length > 0
        label: "Total Tax"
        amount: section.pricing.totalTaxText
    }
    ChargeRow {
        objectName: "deliveryFeeRow"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showDeliveryFee
        pricing: section.pricing
        glyph: "\u{1F6F5}"
        label: "Delivery Fee"
        auto: section.pricing.deliveryFeeAuto
        fromCart: section.pricing.deliveryFeeField
        onEdited: text => section.pricing.setDeliveryFeeText(text)
    }
    ChargeRow {
        objectName: "packagingWeightRow"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showPackagingWeight
        pricing: section.pricing
        glyph: "\u{1F4E6}"
        label: "Packaging Boxes Weight (g)"
        followCart: false
        onEdited: text => section.pricing.setPackagingWeightText(text)
    }
    ChargeRow {
        objectName: "packagingChargeRow"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showPackagingCharge
        pricing: section.pricing
        glyph: "\u{1F6CD}"
        label: "Packaging Charge"
        auto: section.pricing.packagingChargeAuto
        fromCart: section.pricing.packagingChargeField
        onEdited: text => section.pricing.setPackagingChargeText(text)
    }
    // Dashed divider
    Row {
        Layout.fillWidth: true
        clip: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        spacing: 4
        Repeater {
            model: 60
            delegate: Rectangle {
                width: 4
                height: 1
                color: "#BDBDBD"
            }
        }
    }
    RowLayout {
        objectName: "grandTotalRow"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Label {
            Layout.fillWidth: true
            text: "Grand Total"
            font.pixelSize: 17
            font.bold: true
            color: "#212121"
        }
        Label {
            objectName: "struckSubtotal"
            visible: section.pricing.showStruckSubtotal
            text: section.pricing.subtotalText
            font.pixelSize: 13
            font.strikeout: true
            color: "#9E9E9E"
        }
        Label {
            objectName: "grandTotalText"
            text: section.pricing.grandTotalText
            font.pixelSize: 17
            font.bold: true
            color: "#FF6F00"
        }
    }
    MoneyRow {
        objectName: "roundedTotalRow"
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showRoundedTotal
        label: "Rounded Total"
        amount: section.pricing.roundedTotalText
    }
    MoneyRow {
        objectName: "savedRow"
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showSavings
        label: "You saved"
        amount: section.pricing.savingsText
        tint: "#2E7D32"
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showReturn
        height: 1
        color: "#E0E0E0"
    }
    MoneyRow {
        objectName: "returnCreditRow"
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showReturn
        label: "Return Credit"
        amount: section.pricing.returnCreditText
        tint: "#FF8F00"
    }
    MoneyRow {
        objectName: "netRow"
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showReturn
        label: section.pricing.netLabel
        amount: section.pricing.netText
        tint: section.pricing.netLabel === "Net Refund" ? "#2E7D32" : "#FF6F00"
    }
}
