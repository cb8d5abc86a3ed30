import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.CartPanel

// The money rows under the cart lines, the order instruction and the
// served-by row, with the dialogs their actions open.
ColumnLayout {
    id: section
    required property PricingSectionController pricing

    objectName: "pricingSection"
    spacing: 6

    // Where the totals end: the Grand Total and the rows under it that
    // qualify it. The cart keeps them in view.
    readonly property real totalsBottom: Math.max(grandTotal.y + grandTotal.height,
        roundedTotal.visible ? roundedTotal.y + roundedTotal.height : 0,
        saved.visible ? saved.y + saved.height : 0,
        net.visible ? net.y + net.height : 0)

    component MoneyRow: RowLayout {
        property string label: ""
        property string amount: ""
        property color tint: TC.text1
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
    DiscountRow {
        objectName: "discountRow"
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        pricing: section.pricing
    }
    Repeater {
        model: section.pricing.offerRows
        delegate: RowLayout {
            id: offerRow
            required property var modelData
            required property int index
            objectName: "offerRow_" + index
            Layout.fillWidth: true
            Layout.topMargin: index === 0 ? 4 : 0
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Label {
                Layout.fillWidth: true
                text: "\u{1F3F7} " + offerRow.modelData.name
                elide: Text.ElideRight
                font.pixelSize: 14
                color: "#2E7D32"
            }
            Label {
                text: offerRow.modelData.amount
                font.pixelSize: 14
                color: "#2E7D32"
            }
        }
    }
    LoyaltyRow {
        objectName: "loyaltyRow"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showLoyalty
        pricing: section.pricing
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
            tint: TC.text2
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
    RowLayout {
        objectName: "speedCards"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showSpeedCards
        spacing: 8
        SpeedCard {
            objectName: "surfaceCard"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            quote: section.pricing.surfaceCard
            onPicked: key => section.pricing.selectDeliverySpeed(key)
        }
        SpeedCard {
            objectName: "airCard"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            quote: section.pricing.airCard
            onPicked: key => section.pricing.selectDeliverySpeed(key)
        }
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
    ServiceChargeRow {
        objectName: "serviceChargeRow"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showServiceCharge
        pricing: section.pricing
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
                color: TC.text3
            }
        }
    }
    RowLayout {
        id: grandTotal
        objectName: "grandTotalRow"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Label {
            Layout.fillWidth: true
            text: "Grand Total"
            font.pixelSize: 17
            font.bold: true
            color: TC.text1
        }
        Label {
            objectName: "struckSubtotal"
            visible: section.pricing.showStruckSubtotal
            text: section.pricing.subtotalText
            font.pixelSize: 13
            font.strikeout: true
            color: TC.icon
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
        id: roundedTotal
        objectName: "roundedTotalRow"
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showRoundedTotal
        label: "Rounded Total"
        amount: section.pricing.roundedTotalText
    }
    MoneyRow {
        id: saved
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
        color: TC.border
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
        id: net
        objectName: "netRow"
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showReturn
        label: section.pricing.netLabel
        amount: section.pricing.netText
        tint: section.pricing.netLabel === "Net Refund" ? "#2E7D32" : "#FF6F00"
    }
    Rectangle {
        objectName: "instructionsBox"
        color: TC.card
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showInstructions
        implicitHeight: instructionsColumn.implicitHeight + 16
        radius: 6
        border.color: TC.border
        ColumnLayout {
            id: instructionsColumn
            anchors.fill: parent
            anchors.margins: 8
            spacing: 2
            RowLayout {
                spacing: 6
                Label {
                    text: "\u{1F4DD}"
                    font.pixelSize: 13
                    color: "#FF6F00"
                }
                Label {
                    text: "Order Cooking Instructions"
                    font.pixelSize: 13
                    font.bold: true
                    color: TC.text1
                }
                Label {
                    text: "(Optional)"
                    font.pixelSize: 11
                    font.italic: true
                    color: TC.icon
                }
            }
            TextArea {
                id: instructionField
                objectName: "instructionField"
                Layout.fillWidth: true
                Layout.maximumHeight: instructionMetrics.height * 2 + topPadding + bottomPadding
                placeholderText: "e.g., Make all items extra spicy..."
                wrapMode: TextEdit.Wrap
                font.pixelSize: 13
                background: null
                text: section.pricing.instruction
                // Every change goes to the cart as typed and leaves the caret
                // at the end, also after typing in the middle.
                onTextChanged: {
                    if (text !== section.pricing.instruction)
                        section.pricing.setInstruction(text)
                    cursorPosition = length
                }
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier)
                        event.accepted = false
                    else
                        instructionField.focus = false
                }
                Connections {
                    target: section.pricing
                    function onChanged() {
                        if (instructionField.text !== section.pricing.instruction) {
                            instructionField.text = section.pricing.instruction
                            instructionField.cursorPosition = instructionField.length
                        }
                    }
                }
                FontMetrics {
                    id: instructionMetrics
                    font: instructionField.font
                }
            }
        }
    }
    Rectangle {
        objectName: "servedByRow"
        color: TC.card
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.pricing.showServedBy
        implicitHeight: 44
        radius: 6
        border.color: TC.border
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 8
            Label {
                text: "\u{1F464}"
                font.pixelSize: 14
                color: "#FF6F00"
            }
            Label {
                text: "Served By"
                font.pixelSize: 14
                color: TC.text1
            }
            Label {
                objectName: "servedByName"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: section.pricing.servedByName !== "" ? section.pricing.servedByName : "Not assigned"
                elide: Text.ElideRight
                font.pixelSize: 14
                font.italic: section.pricing.servedByName === ""
                color: section.pricing.servedByName !== "" ? TC.text1 : TC.icon
            }
            Label {
                text: "\u203A"
                font.pixelSize: 20
                color: TC.icon
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: section.pricing.openServedByPicker()
        }
    }

    ServiceChargeReasonDialog {
        pricing: section.pricing
    }
    ServedBySheet {
        picker: section.pricing.servedByPicker
    }
    Popup {
        objectName: "approvalProgress"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: section.pricing.approvalBusy
        background: PopupFrame {
            radius: 8
            color: "white"
        }
        contentItem: BusyIndicator {
            running: true
        }
    }
}
