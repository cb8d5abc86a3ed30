pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// The page's print bar: bill, KOTs, or both; never disabled.
Flow {
    id: part
    required property CloudKitchenOrderPage page
    spacing: 8
    RelayPageButton {
        objectName: "printBill"
        text: "\uD83E\uDDFE  Print Bill"
        onClicked: part.page.printBill()
    }
    RelayPageButton {
        objectName: "printKot"
        text: "\uD83C\uDF73  Print KOT"
        onClicked: part.page.printKot()
    }
    RelayPageButton {
        filled: true
        accent: "#FF6F00"
        objectName: "printBoth"
        text: "\uD83D\uDDA8  Print Bill + KOT"
        onClicked: part.page.printBillAndKot()
    }
}
