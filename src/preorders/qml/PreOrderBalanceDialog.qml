pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Orders
import Brelvo.PreOrders

// The tab's "Collect Balance": amount, method, optional reference; only
// "Cancel" closes it, a rejected amount keeps it open with its error.
OrderDialogFrame {
    id: dialog
    required property PreOrdersTab tab
    property int method: 1
    objectName: "preOrderBalanceDialog"
    title: "Collect Balance"
    cardWidth: 420
    acceptText: "Collect"
    acceptBusy: dialog.tab.busy
    onVisibleChanged: {
        if (dialog.visible) {
            dialog.method = 1
            amountField.text = dialog.tab.balanceAmount
            referenceField.text = ""
            methodBox.currentIndex = 0
        }
    }
    onCancelled: dialog.tab.closeDialog()
    onAccepted: {
        if (!dialog.tab.busy)
            dialog.tab.collect(amountField.text, dialog.method, referenceField.text)
    }

    Label {
        objectName: "balanceOrderNumber"
        text: dialog.tab.balanceNumber
        color: TC.text2
        font.pixelSize: 13
    }
    Label {
        objectName: "balanceDueLine"
        text: dialog.tab.balanceDueText
        color: "#E53935"
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
    Label {
        text: "Amount"
        color: TC.text2
        font.pixelSize: 12
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        Label {
            text: dialog.tab.currencySymbol + " "
            color: TC.text1
            font.pixelSize: 15
        }
        TextField {
            id: amountField
            objectName: "balanceAmount"
            Layout.fillWidth: true
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
    }
    Label {
        text: "Payment Method"
        color: TC.text2
        font.pixelSize: 12
    }
    ComboBox {
        id: methodBox
        objectName: "balanceMethod"
        popup.background: PopupFrame { radius: 4 }
        Layout.fillWidth: true
        model: dialog.tab.paymentMethods
        textRole: "label"
        valueRole: "value"
        onActivated: dialog.method = methodBox.currentValue
    }
    TextField {
        id: referenceField
        objectName: "balanceReference"
        Layout.fillWidth: true
        placeholderText: "Transaction No (optional)"
    }
    Rectangle {
        objectName: "balanceError"
        visible: dialog.tab.balanceError !== ""
        Layout.fillWidth: true
        implicitHeight: errorText.implicitHeight + 16
        radius: 8
        color: Qt.rgba(0.9, 0.22, 0.21, 0.1)
        border.color: "#E53935"
        Label {
            id: errorText
            x: 8
            y: 8
            width: parent.width - 16
            text: dialog.tab.balanceError
            color: "#C62828"
            wrapMode: Text.Wrap
        }
    }
}
