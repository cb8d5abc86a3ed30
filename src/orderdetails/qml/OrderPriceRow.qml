import QtQuick
import Brelvo.Shell

// One money row: icon, label (three fifths) and the amount (two fifths),
// right-aligned and never cut; discounts green, totals larger in the accent.
Item {
    id: priceRow
    property string icon
    property string label
    property string amount
    property bool discount: false
    property bool total: false
    readonly property color tone: priceRow.total ? "#FF6F00" : priceRow.discount ? "#43A047" : TC.text1
    readonly property real iconWidth: priceRow.total ? 30 : 26
    readonly property real amountWidth: Math.max(amountText.implicitWidth, (priceRow.width - priceRow.iconWidth) * 0.4)
    implicitWidth: 240
    implicitHeight: Math.max(labelText.implicitHeight, amountText.implicitHeight)

    Text {
        anchors.verticalCenter: labelText.verticalCenter
        text: {
            switch (priceRow.icon) {
            case "subtotal": return "\u{1F9FE}"
            case "tax": return "\u{1F4C4}"
            case "discount": return "\u{1F3F7}"
            case "membership": return "\u{1F4B3}"
            case "offer": return "\u{1F381}"
            case "delivery": return "\u{1F69A}"
            case "packaging": return "\u{1F4E6}"
            case "service": return "\u{1F6CE}"
            case "platform": return "\u{1F3EA}"
            case "total": return "\u{1F4B0}"
            default: return "\u{1F504}"
            }
        }
        color: priceRow.discount || priceRow.total ? priceRow.tone : TC.text2
        font.pixelSize: priceRow.total ? 18 : 14
    }
    Text {
        id: labelText
        x: priceRow.iconWidth
        width: priceRow.width - priceRow.iconWidth - priceRow.amountWidth - 8
        text: priceRow.label
        color: priceRow.total ? TC.text1 : TC.text2
        font.pixelSize: priceRow.total ? 18 : 15
        font.weight: priceRow.total ? Font.DemiBold : Font.Normal
        wrapMode: Text.Wrap
    }
    Text {
        id: amountText
        objectName: "amount"
        anchors.right: parent.right
        width: priceRow.amountWidth
        text: priceRow.amount
        color: priceRow.tone
        font.pixelSize: priceRow.total ? 18 : 15
        font.weight: priceRow.total ? Font.DemiBold : Font.Normal
        horizontalAlignment: Text.AlignRight
    }
}
