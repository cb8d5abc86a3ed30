import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.CartPanel

// The manual discount: type buttons and a value field, the pending amount
// with "Apply" or the applied amount with "Clear". An applied offer leaves
// only a note: a manual discount and an offer are never combined.
ColumnLayout {
    id: row
    required property PricingSectionController pricing

    spacing: 4

    component TypeButton: Rectangle {
        id: typeButton
        required property PricingSectionController pricing
        property string type: ""
        property string text: ""
        readonly property bool current: typeButton.pricing.discountType === typeButton.type
        implicitWidth: typeLabel.implicitWidth + 16
        implicitHeight: 32
        color: current ? "#FF6F00" : "transparent"
        Label {
            id: typeLabel
            anchors.centerIn: parent
            text: typeButton.text
            font.pixelSize: 12
            font.bold: typeButton.current
            color: typeButton.current ? "white" : TC.text2
        }
        MouseArea {
            anchors.fill: parent
            onClicked: typeButton.pricing.setDiscountType(typeButton.type)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Label {
            objectName: "discountLabel"
            text: row.pricing.discountLabel
            font.pixelSize: 14
            color: TC.text1
        }
        Item {
            Layout.fillWidth: true
        }
        Label {
            objectName: "discountOfferNote"
            visible: row.pricing.offerBlocksDiscount
            text: "\u24D8 Remove offer to apply manual discount"
            font.pixelSize: 12
            color: "#FF8F00"
        }
        Rectangle {
            visible: !row.pricing.offerBlocksDiscount
            implicitWidth: typeRow.implicitWidth + 2
            implicitHeight: 34
            radius: 4
            color: TC.card
            border.color: TC.text3
            clip: true
            Row {
                id: typeRow
                anchors.centerIn: parent
                TypeButton {
                    objectName: "discountPercentage"
                    pricing: row.pricing
                    type: "percentage"
                    text: "Percentage"
                }
                TypeButton {
                    objectName: "discountFixed"
                    pricing: row.pricing
                    type: "fixed"
                    text: "Fixed"
                }
            }
        }
        TextField {
            id: valueField
            objectName: "discountValueField"
            visible: !row.pricing.offerBlocksDiscount
            Layout.preferredWidth: 80
            Layout.preferredHeight: 40
            horizontalAlignment: TextInput.AlignHCenter
            placeholderText: "0.00"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            // Plain amounts only: no sign, exponent or "nan".
            validator: RegularExpressionValidator { regularExpression: /\d{0,9}(\.\d{0,2})?/ }
            color: row.pricing.discountError !== "" ? "#C62828" : TC.text1
            background: Rectangle {
                radius: 4
                color: TC.card
                border.width: row.pricing.discountError !== "" ? 2 : 1
                border.color: row.pricing.discountError !== "" ? "#C62828" : TC.text3
            }
            onTextEdited: row.pricing.setDiscountText(valueField.text)
        }
    }
    Label {
        objectName: "discountError"
        Layout.alignment: Qt.AlignRight
        visible: !row.pricing.offerBlocksDiscount && row.pricing.discountError !== ""
        text: row.pricing.discountError
        font.pixelSize: 12
        color: "#C62828"
    }
    RowLayout {
        objectName: "discountAmountLine"
        Layout.alignment: Qt.AlignRight
        visible: !row.pricing.offerBlocksDiscount && row.pricing.showDiscountLine
        spacing: 8
        Label {
            visible: row.pricing.membershipPlanName !== ""
            text: "\u2605 " + row.pricing.membershipPlanName
            font.pixelSize: 12
            color: "#6A1B9A"
        }
        Label {
            objectName: "discountApplied"
            visible: row.pricing.discountCounts
            text: "\u2713 " + row.pricing.discountAmountText
            font.pixelSize: 13
            font.bold: true
            color: "#2E7D32"
        }
        Label {
            objectName: "discountClear"
            visible: row.pricing.discountCounts
            text: "Clear"
            font.pixelSize: 12
            font.underline: true
            color: "#C62828"
            MouseArea {
                anchors.fill: parent
                onClicked: row.pricing.clearDiscount()
            }
        }
        Label {
            objectName: "discountPending"
            visible: !row.pricing.discountCounts
            text: row.pricing.pendingDiscountText
            font.pixelSize: 13
            color: TC.text2
        }
        FilledButton {
            objectName: "discountApply"
            visible: !row.pricing.discountCounts
            text: "Apply"
            implicitHeight: 30
            fill: "#2E7D32"
            textColor: "white"
            onClicked: row.pricing.applyDiscount()
        }
    }
}
