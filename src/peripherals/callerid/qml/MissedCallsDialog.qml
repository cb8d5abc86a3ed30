pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.CallerId

// The calls nobody answered, newest first, live from the service; kept in
// memory only.
Popup {
    id: dialog
    required property CallerIdService service

    objectName: "missedCallsDialog"
    parent: Overlay.overlay
    modal: true
    dim: true
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 32 : 460)
    height: Math.min(520, header.implicitHeight + 48
        + (callRows.count > 0 ? list.contentHeight : emptyText.implicitHeight + 32))
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: PopupFrame {
        radius: 16
    }

    // Kept by number: a call coming in while the list is open adds or
    // moves its own row and remakes no other.
    KeyedRowsModel {
        id: callRows
        keyField: "phone"
        rows: dialog.service.missedCallRows
    }

    component IconAction: ToolButton {
        id: iconAction
        required property string glyph
        required property string tip
        implicitWidth: 36
        implicitHeight: 36
        ToolTip.visible: iconAction.hovered
        ToolTip.text: iconAction.tip
        contentItem: Text {
            text: iconAction.glyph
            color: TC.text2
            font.pixelSize: 17
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        ColumnLayout {
            id: header
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    text: "\u260E\u2715"
                    color: "#D32F2F"
                    font.pixelSize: 16
                }
                Text {
                    Layout.fillWidth: true
                    text: "Missed calls"
                    color: TC.text1
                    font.pixelSize: 17
                    font.bold: true
                }
                CallerIdButton {
                    objectName: "missedClearAll"
                    visible: callRows.count > 0
                    text: "Clear all"
                    onClicked: dialog.service.clearMissedCalls()
                }
                IconAction {
                    objectName: "missedClose"
                    glyph: "\u2715"
                    tip: "Close"
                    onClicked: dialog.close()
                }
            }
            Text {
                text: "Kept only until this POS is closed."
                color: TC.text2
                font.pixelSize: 12
            }
        }

        Text {
            id: emptyText
            objectName: "missedEmpty"
            visible: callRows.count === 0
            Layout.fillWidth: true
            Layout.topMargin: 16
            text: "No missed calls."
            color: TC.text2
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
        }

        ListView {
            id: list
            objectName: "missedList"
            visible: callRows.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: callRows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }
            delegate: Item {
                id: entry
                required property int index
                required property var row
                objectName: "missedEntry:" + entry.index
                width: list.width
                height: 60

                Rectangle {
                    visible: entry.index > 0
                    width: parent.width
                    height: 1
                    color: TC.divider
                }
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: actions.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "missedTitle:" + entry.index
                        Layout.fillWidth: true
                        text: entry.row.title
                        color: TC.text1
                        font.pixelSize: 15
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "missedSubtitle:" + entry.index
                        Layout.fillWidth: true
                        text: entry.row.subtitle
                        color: TC.text2
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }
                Row {
                    id: actions
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    IconAction {
                        objectName: "missedCopy:" + entry.index
                        glyph: "\u2398"
                        tip: "Copy number"
                        onClicked: dialog.service.copyMissedNumber(entry.index)
                    }
                    IconAction {
                        objectName: "missedStart:" + entry.index
                        glyph: entry.row.known ? "\uD83D\uDED2" : "\uD83D\uDC64"
                        tip: entry.row.known ? "Start order" : "Add customer"
                        onClicked: {
                            const index = entry.index
                            dialog.close()
                            dialog.service.startOrderForMissed(index)
                        }
                    }
                    IconAction {
                        objectName: "missedRemove:" + entry.index
                        glyph: "\uD83D\uDDD1"
                        tip: "Remove"
                        onClicked: dialog.service.removeMissedCall(entry.index)
                    }
                }
            }
        }
    }
}
