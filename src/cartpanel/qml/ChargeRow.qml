import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.CartPanel

// One typed charge of the pricing section: label with "(auto)", and a
// small field taking at most two decimals. The cart's figure fills the
// field only while the cashier is not typing in it.
RowLayout {
    id: row
    required property PricingSectionController pricing
    property string glyph: ""
    property string label: ""
    property bool auto: false
    property string fromCart: ""
    property bool followCart: true
    signal edited(string text)

    spacing: 8

    onFromCartChanged: {
        if (row.followCart && !field.activeFocus && field.text !== row.fromCart)
            field.text = row.fromCart
    }

    Label {
        text: row.glyph
        font.pixelSize: 14
    }
    Label {
        text: row.label
        font.pixelSize: 14
        color: TC.text1
    }
    Label {
        visible: row.auto
        text: "(auto)"
        font.pixelSize: 11
        font.italic: true
        color: TC.text2
    }
    Item {
        Layout.fillWidth: true
    }
    TextField {
        id: field
        objectName: "chargeField"
        Layout.preferredWidth: 90
        Layout.preferredHeight: 40
        horizontalAlignment: TextInput.AlignHCenter
        placeholderText: "0.00"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        text: row.followCart ? row.fromCart : ""
        onTextEdited: {
            const kept = row.pricing.filterAmount(field.text)
            if (kept !== field.text)
                field.text = kept
            row.edited(field.text)
        }
    }
}
