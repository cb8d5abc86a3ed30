pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// The stock table's five columns: item, location, then three figures
// right-aligned; an out-of-stock row in red.
Row {
    id: cellsRow
    property var cells: []
    property var widths: []
    property bool header: false
    property bool out: false
    readonly property real total: widths.reduce((sum, w) => sum + w, 0)
    readonly property real inner: width - leftPadding - rightPadding

    leftPadding: 14
    rightPadding: 14

    Repeater {
        model: cellsRow.cells
        delegate: Label {
            required property var modelData
            required property int index
            width: cellsRow.inner * cellsRow.widths[index] / cellsRow.total
            height: cellsRow.height
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: index >= 2 ? Text.AlignRight : Text.AlignLeft
            text: modelData
            elide: Text.ElideRight
            font.pixelSize: cellsRow.header ? 13 : index === 1 ? 12 : 14
            // The name of an out-of-stock row heavier still.
            font.weight: !cellsRow.header && index === 0 && cellsRow.out ? Font.Black
                : cellsRow.header || index === 0 || index === 4 ? Font.Bold : Font.Normal
            color: cellsRow.header ? TC.text1
                : index === 1 ? TC.text3
                : cellsRow.out && (index === 0 || index === 4) ? "#E53935" : TC.text1
        }
    }
}
