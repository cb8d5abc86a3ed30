pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// A titled card of label–value rows on the relayed order's page; more
// content goes below the rows.
Rectangle {
    id: card
    property string title
    property var rows: []
    property var moreRows: []
    default property alias extra: more.data

    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: TC.card
    border.color: TC.border

    component ValueRow: RowLayout {
        id: row
        property var entry: ({})
        Layout.fillWidth: true
        spacing: 10
        Label {
            Layout.preferredWidth: 130
            Layout.alignment: Qt.AlignTop
            text: row.entry.label
            color: TC.text2
            font.pixelSize: 13
        }
        Label {
            objectName: "value_" + row.entry.label
            Layout.fillWidth: true
            text: row.entry.value
            color: TC.text1
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 8
        Label {
            objectName: "cardTitle"
            Layout.fillWidth: true
            text: card.title
            color: TC.text1
            font.bold: true
            font.pixelSize: 15
            elide: Text.ElideRight
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: TC.divider
        }
        Repeater {
            model: card.rows
            delegate: ValueRow {
                required property var modelData
                entry: modelData
            }
        }
        Rectangle {
            visible: card.moreRows.length > 0
            Layout.fillWidth: true
            implicitHeight: 1
            color: TC.divider
        }
        Repeater {
            model: card.moreRows
            delegate: ValueRow {
                required property var modelData
                entry: modelData
            }
        }
        ColumnLayout {
            id: more
            Layout.fillWidth: true
            spacing: 8
        }
    }
}
