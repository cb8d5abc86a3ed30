pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Menu
import Brelvo.Shell

// The selected entry's sub-categories: wrapped rows in a band of at most 104
// under the strip, or a stacked column behind an accent rail under the
// selected side tile. Nothing at all without sub-categories.
Item {
    id: chips
    required property MenuViewModel menu
    property bool horizontal: true
    // Only the selected side tile builds its chips.
    property bool active: true
    readonly property color accent: "#0E7490"
    readonly property var entries: active ? withAll(menu.subCategoryChips) : []
    // Kept by sub-category: a page of products that arrives hands the same
    // chips over again, and makes none of them again.
    KeyedRowsModel {
        id: chipRows
        rows: chips.entries
    }

    // "All" (id 0) first, then the sub-categories; nothing without any.
    function withAll(list: var): var {
        if (list.length === 0)
            return [];
        const out = [{ "id": 0, "name": "All" }];
        for (let i = 0; i < list.length; ++i)
            out.push(list[i]);
        return out;
    }

    visible: entries.length > 0
    implicitHeight: !visible ? 0 : horizontal ? Math.min(104, flow.implicitHeight + 12)
                                              : column.implicitHeight + 6
    implicitWidth: 200

    component SubChip: Rectangle {
        id: subChip
        required property var row
        readonly property bool selected: chips.menu.selectedSubCategoryId === row.id
        objectName: "subChip_" + row.id
        implicitWidth: Math.min(220, metrics.width + 26)
        implicitHeight: Math.max(44, chipText.implicitHeight + 14)
        radius: 10
        color: selected ? chips.accent : Qt.rgba(chips.accent.r, chips.accent.g, chips.accent.b, 0.08)
        border.width: selected ? 0 : 1
        border.color: Qt.rgba(chips.accent.r, chips.accent.g, chips.accent.b, 0.25)
        TextMetrics {
            id: metrics
            text: subChip.row.name
            font.pixelSize: 14
            font.bold: true
        }
        Text {
            id: chipText
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: chips.horizontal ? Text.AlignHCenter : Text.AlignLeft
            text: subChip.row.name
            color: subChip.selected ? "white" : chips.accent
            font.pixelSize: 14
            font.weight: subChip.selected ? Font.Bold : Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        HoverHandler {
            id: hover
        }
        ToolTip.visible: hover.hovered
        ToolTip.delay: 400
        ToolTip.text: subChip.row.name
        TapHandler {
            onTapped: chips.menu.selectedSubCategoryId = subChip.row.id
        }
    }

    Flickable {
        visible: chips.horizontal
        anchors.fill: parent
        anchors.margins: 6
        contentHeight: flow.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Flow {
            id: flow
            width: parent.width
            spacing: 8
            Repeater {
                model: chips.horizontal ? chipRows : null
                delegate: SubChip {}
            }
        }
    }

    Row {
        visible: !chips.horizontal
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.topMargin: 6
        spacing: 6
        Rectangle {
            width: 2
            height: column.implicitHeight
            color: chips.accent
        }
        Column {
            id: column
            width: parent.width - 8
            spacing: 6
            Repeater {
                model: chips.horizontal ? null : chipRows
                delegate: SubChip {
                    width: column.width
                }
            }
        }
    }
}
