import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls

// One delivery speed of the quote: title, rate and delivery time.
Rectangle {
    id: card
    property var quote: ({})
    signal picked(string key)

    readonly property bool selected: quote.selected === true
    implicitHeight: column.implicitHeight + 16
    radius: 6
    color: selected ? TC.tint : TC.card
    border.width: selected ? 2 : 1
    border.color: selected ? "#FF6F00" : TC.border

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 8
        spacing: 2
        Label {
            text: card.quote.title ?? ""
            font.pixelSize: 13
            font.bold: true
            color: card.selected ? "#E65100" : TC.text1
        }
        Label {
            text: card.quote.rate ?? ""
            font.pixelSize: 15
            font.bold: true
            color: TC.text1
        }
        Label {
            text: card.quote.label ?? ""
            font.pixelSize: 11
            color: TC.text2
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: card.picked(card.quote.key)
    }
}
