import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls

// The body of an empty cart.
Item {
    objectName: "cartEmptyView"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "\u{1F6D2}"
            font.pixelSize: 64
            opacity: 0.45
        }
        Label {
            objectName: "cartEmptyTitle"
            Layout.alignment: Qt.AlignHCenter
            text: "Cart is empty"
            font.pixelSize: 18
            font.bold: true
            color: TC.text1
        }
        Label {
            objectName: "cartEmptyHint"
            Layout.alignment: Qt.AlignHCenter
            text: "Add items from the menu to get started"
            font.pixelSize: 13
            color: TC.text2
        }
    }
}
