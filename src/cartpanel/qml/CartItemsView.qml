import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls

// One cart line read-only: "2.5 X name" and its amount, with one grey line
// summing up its choices when it has any.
ColumnLayout {
    id: view
    required property var line

    objectName: "cartItemsView"
    spacing: 2

    RowLayout {
        Layout.fillWidth: true
        spacing: 0
        Label {
            objectName: "itemsViewQuantity"
            text: view.line.quantityText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: TC.text1
        }
        Label {
            text: " X "
            font.pixelSize: 14
            color: TC.text2
        }
        Label {
            objectName: "itemsViewName"
            Layout.fillWidth: true
            text: view.line.name
            font.pixelSize: 14
            color: TC.text1
            elide: Text.ElideRight
        }
        Label {
            objectName: "itemsViewAmount"
            text: view.line.amountText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: "#FF6F00"
        }
    }
    Label {
        objectName: "itemsViewSummary"
        Layout.fillWidth: true
        visible: view.line.hasSummary === true
        text: view.line.summary
        font.pixelSize: 12
        color: TC.icon
        wrapMode: Text.Wrap
    }
}
