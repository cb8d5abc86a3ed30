import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// One label-and-amount row of an incoming order's price summary.
RowLayout {
    id: row
    property string label
    property string amount
    property bool bold: false
    property bool discount: false
    property int labelSize: 13
    property color valueColor: "transparent"

    spacing: 8
    Label {
        Layout.fillWidth: true
        text: row.label
        color: row.discount ? "#388E3C" : TC.text2
        font.pixelSize: row.labelSize
        font.bold: row.bold
        elide: Text.ElideRight
    }
    Label {
        text: row.amount
        color: row.valueColor.a > 0 ? row.valueColor
            : row.discount ? "#388E3C" : row.bold ? "#DE000000" : TC.text1
        font.pixelSize: 13
        font.weight: row.bold ? Font.Bold : Font.Medium
    }
}
