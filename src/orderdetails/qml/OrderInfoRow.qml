import QtQuick
import Brelvo.Shell

// A label on the left (4 parts) and its value on the right (6 parts),
// right-aligned; a row marked as a badge row shows the status badge instead.
Item {
    id: row
    property string label
    property string value
    property var badge: null
    readonly property real labelWidth: (row.width - 12) * 0.4
    objectName: "infoRow:" + row.label
    implicitWidth: 240
    implicitHeight: Math.max(labelText.implicitHeight, row.badge ? statusBadge.implicitHeight : valueText.implicitHeight)

    Text {
        id: labelText
        width: row.labelWidth
        text: row.label
        color: TC.text2
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Text {
        id: valueText
        objectName: "value"
        visible: !row.badge
        x: row.labelWidth + 12
        width: row.width - x
        text: row.value
        color: TC.text1
        font.pixelSize: 14
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
    }
    OrderStatusBadge {
        id: statusBadge
        objectName: row.badge ? "statusBadge" : ""
        visible: !!row.badge
        anchors.right: parent.right
        badge: row.badge
    }
}
