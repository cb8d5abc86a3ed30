pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// One row of the counter report's tables: cells sharing the width by their
// ratios, the first left-aligned; a header row is bold grey over a line.
Item {
    id: row
    property var cells: []
    property var ratios: []
    // Per cell; empty: the normal text colour.
    property var colours: []
    property bool header: false
    readonly property real total: ratios.reduce((sum, r) => sum + r, 0)

    implicitHeight: 30

    Row {
        anchors.fill: parent
        Repeater {
            model: row.cells
            delegate: Label {
                required property var modelData
                required property int index
                width: row.width * row.ratios[index] / row.total
                height: row.height
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignRight
                // A gap between neighbouring figures on narrow screens.
                rightPadding: index < row.cells.length - 1 ? 8 : 0
                text: modelData
                elide: Text.ElideRight
                font.pixelSize: 13
                font.bold: row.header
                color: row.header ? TC.text2 : row.colours[index] ? TC.readableTone(row.colours[index], TC.isDark) : TC.text1
            }
        }
    }
    Rectangle {
        visible: row.header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: TC.border
    }
}
