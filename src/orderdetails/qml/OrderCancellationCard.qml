import QtQuick
import QtQuick.Layouts

// Why the order was cancelled, on light red.
Rectangle {
    id: cancellation
    property string reason
    objectName: "cancellationCard"
    implicitHeight: cancelRow.implicitHeight + 32
    radius: 12
    color: "#FFEBEE"
    border.color: "#EF9A9A"

    RowLayout {
        id: cancelRow
        x: 16
        y: 16
        width: cancellation.width - 32
        spacing: 12
        Text {
            Layout.alignment: Qt.AlignTop
            text: "\u2715"
            color: "#D32F2F"
            font.pixelSize: 20
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                text: "Cancellation Reason"
                color: "#B71C1C"
                font.pixelSize: 15
                font.bold: true
            }
            Text {
                objectName: "cancellationReason"
                Layout.fillWidth: true
                text: cancellation.reason
                color: "#424242"
                font.pixelSize: 14
                lineHeight: 1.4
                wrapMode: Text.Wrap
            }
        }
    }
}
