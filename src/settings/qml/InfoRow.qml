import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// One line of an information card: the label in the left two fifths, the
// value in the right three fifths, a thin divider under it unless it is the
// card's last line.
Item {
    id: row
    required property string label
    required property string value
    property bool showDivider: true

    objectName: "infoRow:" + row.label
    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight) + 24

    readonly property real columns: row.width - 16

    Label {
        id: labelText
        objectName: "infoLabel:" + row.label
        y: 12
        width: row.columns * 2 / 5
        text: row.label
        wrapMode: Text.Wrap
        color: TC.text2
        font.pixelSize: 14
        font.weight: Font.Medium
    }
    Label {
        id: valueText
        objectName: "infoValue:" + row.label
        x: labelText.width + 16
        y: 12
        width: row.columns * 3 / 5
        text: row.value
        wrapMode: Text.Wrap
        color: TC.text1
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        visible: row.showDivider
        color: TC.divider
    }
}
