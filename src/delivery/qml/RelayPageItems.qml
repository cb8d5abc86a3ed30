pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// One row per item: name, quantity and price as the relay formats them.
ColumnLayout {
    id: part
    required property CloudKitchenOrderPage page
    readonly property var order: part.page.page
    spacing: 8
    Repeater {
        model: part.order.items ?? []
        delegate: RowLayout {
            id: itemRow
            required property var modelData
            Layout.fillWidth: true
            Label {
                objectName: "itemLine"
                Layout.fillWidth: true
                text: itemRow.modelData.label
                color: TC.text1
                wrapMode: Text.Wrap
            }
            Label {
                text: itemRow.modelData.value
                color: TC.text1
            }
        }
    }
}
