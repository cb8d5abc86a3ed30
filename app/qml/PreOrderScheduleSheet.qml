pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// Schedules the cart as a pre-order: when, how much is paid in advance and
// how. Confirm is refused without a time, or with an advance below 0 or
// above the bill; the caller's error keeps the sheet open.
Rectangle {
    id: sheet
    objectName: "preOrderSheet"
    property real grandTotal: 0
    property real subtotal: 0
    property real totalTax: 0
    property string error
    property bool saving: false
    signal confirmed(var form)
    signal closeRequested()

    readonly property date scheduledAt: Date.fromLocaleString(Qt.locale("en_US"),
                                                              dateField.text + " " + timeField.text,
                                                              "yyyy-MM-dd HH:mm")
    readonly property bool timeGiven: !isNaN(scheduledAt.getTime())
    readonly property real advance: Number(advanceField.text || "0")
    readonly property bool advanceValid: !isNaN(advance) && advance >= 0 && advance <= grandTotal

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 40
    radius: 14
    color: "white"

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10
        Row {
            width: parent.width
            Text {
                width: parent.width - 40
                text: "Schedule Pre-Order"
                font.pixelSize: 18
                font.bold: true
            }
            ToolButton { text: "\u2715"; onClicked: sheet.closeRequested() }
        }
        Text {
            text: "Subtotal ₹" + sheet.subtotal.toFixed(2) + "   Tax ₹" + sheet.totalTax.toFixed(2)
                  + "   Total ₹" + sheet.grandTotal.toFixed(2)
            color: "#555555"
        }
        Row {
            spacing: 8
            TextField { id: dateField; objectName: "preOrderDate"; width: 160; placeholderText: "YYYY-MM-DD" }
            TextField { id: timeField; objectName: "preOrderTime"; width: 100; placeholderText: "HH:MM" }
        }
        Row {
            spacing: 8
            TextField {
                id: advanceField
                objectName: "preOrderAdvance"
                width: 160
                placeholderText: "Advance amount"
                validator: RegularExpressionValidator { regularExpression: /^\d*\.?\d{0,2}$/ }
            }
            ComboBox {
                id: method
                width: 160
                textRole: "label"
                valueRole: "code"
                model: [{ "label": "No advance", "code": 0 }, { "label": "Cash", "code": 1 },
                        { "label": "Card", "code": 2 }, { "label": "Online", "code": 3 }]
            }
        }
        TextField { id: txn; width: parent.width; placeholderText: "Transaction number (optional)" }
        TextField { id: notes; width: parent.width; placeholderText: "Notes (optional)" }
        Text {
            objectName: "preOrderError"
            width: parent.width
            visible: text.length > 0
            text: sheet.error
            color: "#D32F2F"
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "preOrderConfirm"
            width: parent.width
            highlighted: true
            text: sheet.saving ? "Saving..." : "Confirm Pre-Order"
            enabled: !sheet.saving && sheet.timeGiven && sheet.advanceValid
            onClicked: sheet.confirmed({ "scheduledAt": sheet.scheduledAt, "advanceAmount": sheet.advance,
                                         "advancePaymentMethod": method.currentValue,
                                         "advanceTransactionNo": txn.text, "notes": notes.text })
        }
    }
}
