pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// The summary card of a receive screen: one row per fact, then the status.
Rectangle {
    id: summary
    // {glyph, label, value} rows.
    property var rows: []
    property string badge
    property string tone: "grey"

    implicitHeight: summaryColumn.implicitHeight + 24
    radius: 10
    color: TC.card
    border.color: TC.border

    ColumnLayout {
        id: summaryColumn
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8

        Repeater {
            model: summary.rows
            delegate: RowLayout {
                id: summaryRow
                required property var modelData
                Layout.fillWidth: true
                spacing: 8
                Label {
                    text: summaryRow.modelData.glyph
                    color: TC.text3
                    Layout.preferredWidth: 18
                    horizontalAlignment: Text.AlignHCenter
                }
                Label {
                    text: summaryRow.modelData.label + ": "
                    color: TC.text2
                }
                Label {
                    objectName: "summary:" + summaryRow.modelData.label
                    Layout.fillWidth: true
                    text: summaryRow.modelData.value
                    color: TC.text1
                    font.bold: true
                    elide: Text.ElideRight
                }
            }
        }
        RowLayout {
            spacing: 8
            Label {
                text: "Status: "
                color: TC.text2
            }
            StockReceivingBadge {
                objectName: "statusBadge"
                label: summary.badge
                tone: summary.tone
            }
        }
    }
}
