pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// The totals as the relay formats them, then the total.
RelayDetailCard {
    id: part
    required property CloudKitchenOrderPage page
    readonly property var order: part.page.page
    objectName: "totalsCard"
    title: "Totals"
    Repeater {
        model: part.order.totals ?? []
        delegate: RowLayout {
            id: totalRow
            required property var modelData
            Layout.fillWidth: true
            Label {
                objectName: "totalLabel"
                Layout.fillWidth: true
                text: totalRow.modelData.label
                color: TC.text2
            }
            Label {
                objectName: "totalValue_" + totalRow.modelData.label
                text: totalRow.modelData.value
                color: TC.text1
            }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: TC.divider
    }
    RowLayout {
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: "Total"
            color: TC.text1
            font.bold: true
            font.pixelSize: 17
        }
        Label {
            objectName: "grandTotal"
            text: part.order.total ?? ""
            color: TC.text1
            font.weight: Font.Black
            font.pixelSize: 17
        }
    }
}
