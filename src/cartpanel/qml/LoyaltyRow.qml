import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.CartPanel

// Redeeming the named customer's points, one point one unit of money. Once
// the field loses the focus with valid points it turns into the amount with
// "Clear".
ColumnLayout {
    id: row
    required property PricingSectionController pricing

    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Label {
            objectName: "loyaltyLabel"
            Layout.fillWidth: true
            text: "\u{1F381} " + row.pricing.loyaltyLabel
            elide: Text.ElideRight
            font.pixelSize: 14
            color: TC.text1
        }
        Label {
            objectName: "loyaltyAmount"
            visible: row.pricing.loyaltyApplied && !pointsField.activeFocus
            text: row.pricing.loyaltyAmountText
            font.pixelSize: 13
            font.bold: true
            color: "#2E7D32"
        }
        Label {
            objectName: "loyaltyClear"
            visible: row.pricing.loyaltyApplied && !pointsField.activeFocus
            text: "Clear"
            font.pixelSize: 12
            font.underline: true
            color: "#C62828"
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    pointsField.text = ""
                    row.pricing.clearLoyalty()
                }
            }
        }
        TextField {
            id: pointsField
            objectName: "loyaltyField"
            visible: !row.pricing.loyaltyApplied || activeFocus
            Layout.preferredWidth: 90
            Layout.preferredHeight: 36
            horizontalAlignment: TextInput.AlignHCenter
            placeholderText: "Points"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            // Plain amounts only: no sign, exponent or "nan".
            validator: RegularExpressionValidator { regularExpression: /\d{0,9}(\.\d{0,2})?/ }
            text: row.pricing.loyaltyField
            color: row.pricing.loyaltyError !== "" ? "#C62828" : TC.text1
            background: Rectangle {
                radius: 4
                color: TC.card
                border.width: row.pricing.loyaltyError !== "" ? 2 : 1
                border.color: row.pricing.loyaltyError !== "" ? "#C62828" : TC.text3
            }
            onTextEdited: row.pricing.setLoyaltyText(pointsField.text)
            onActiveFocusChanged: {
                if (!activeFocus)
                    text = Qt.binding(() => row.pricing.loyaltyField)
            }
        }
    }
    Label {
        objectName: "loyaltyError"
        Layout.alignment: Qt.AlignRight
        visible: row.pricing.loyaltyError !== ""
        text: row.pricing.loyaltyError
        font.pixelSize: 12
        color: "#C62828"
    }
}
