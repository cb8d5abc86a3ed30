import QtQuick
import QtQuick.Layouts
import QtQuick.Controls

// A plain line of the cart (name, choices, quantity, amount): the panel's
// line until the full cart line is placed through its lineDelegate.
Rectangle {
    id: row
    required property var line
    required property int index

    objectName: "cartLine_" + index
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(44, content.implicitHeight + 12)
    color: index % 2 === 0 ? "#FFFFFF" : "#FAFAFA"

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            spacing: 2
            Label {
                objectName: "cartLineName"
                Layout.fillWidth: true
                text: row.line.name
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: "#212121"
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: row.line.customizationsSummary || ""
                font.pixelSize: 12
                color: "#757575"
                elide: Text.ElideRight
            }
        }
        Label {
            objectName: "cartLineQuantity"
            Layout.preferredWidth: 130
            horizontalAlignment: Text.AlignHCenter
            text: row.line.quantityText
            font.pixelSize: 14
            color: "#212121"
        }
        Label {
            objectName: "cartLineAmount"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            horizontalAlignment: Text.AlignRight
            text: row.line.formattedTotalPrice
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: "#212121"
        }
    }
}
