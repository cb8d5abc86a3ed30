pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Tables

// The floor changes' one dialog or sheet at a time: the confirmation, the
// table's options sheet, the drop sheet and the loading spinner. Closing
// one without a choice answers "".
Item {
    // Not "layer": inside the sheet's delegates that name is every item's
    // own layer property.
    id: floorLayer
    required property FloorChanges changes
    readonly property var dialog: floorLayer.changes.dialog
    readonly property string kind: floorLayer.dialog.kind || ""

    function sync() {
        const shown = [confirmDialog, sheet, loading]
        for (let i = 0; i < shown.length; ++i) {
            const popup = shown[i]
            const wanted = popup.kinds.indexOf(floorLayer.kind) >= 0
            if (wanted && !popup.opened)
                popup.open()
            else if (!wanted && popup.opened)
                popup.close()
        }
    }

    Component.onCompleted: floorLayer.sync()
    Connections {
        target: floorLayer.changes
        function onDialogChanged() { floorLayer.sync() }
    }

    Dialog {
        id: confirmDialog
        readonly property var kinds: ["confirm"]
        objectName: "floorConfirmDialog"
        background: PopupFrame { color: TC.page }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 40 : 420, 420)
        modal: true
        title: floorLayer.kind === "confirm" ? floorLayer.dialog.title : ""
        onClosed: if (floorLayer.kind === "confirm") floorLayer.changes.answer("")
        contentItem: Label {
            objectName: "floorConfirmText"
            text: floorLayer.kind === "confirm" ? floorLayer.dialog.text : ""
            wrapMode: Text.WordWrap
            color: TC.text1
            font.pixelSize: 15
        }
        footer: Row {
            layoutDirection: Qt.RightToLeft
            padding: 12
            spacing: 10
            Button {
                id: yesButton
                objectName: "floorConfirmYes"
                text: floorLayer.kind === "confirm" ? floorLayer.dialog.confirmLabel : ""
                background: Rectangle {
                    radius: 8
                    color: floorLayer.kind === "confirm" ? floorLayer.dialog.color : "#FF6F00"
                }
                contentItem: Label {
                    text: yesButton.text
                    color: "white"
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                onClicked: floorLayer.changes.answer("yes")
            }
            Button {
                objectName: "floorConfirmCancel"
                flat: true
                text: "Cancel"
                onClicked: floorLayer.changes.answer("")
            }
        }
    }

    // The options sheet and the drop sheet stand on the bottom edge.
    Popup {
        id: sheet
        readonly property var kinds: ["options", "drop"]
        readonly property var entries: (floorLayer.kind === "options" || floorLayer.kind === "drop")
            ? (floorLayer.dialog.entries || []) : []
        objectName: "floorSheet"
        parent: Overlay.overlay
        x: (parent ? parent.width - width : 0) / 2
        y: parent ? parent.height - height : 0
        width: Math.min(parent ? parent.width : 600, 600)
        height: sheetColumn.implicitHeight + 40
        modal: true
        padding: 20
        onClosed: if (floorLayer.kind === "options" || floorLayer.kind === "drop") floorLayer.changes.answer("")
        background: PopupFrame {
            radius: 20
            edge: "bottom" // the sheet stands on the window's bottom edge
        }

        Column {
            id: sheetColumn
            width: parent.width
            spacing: 10
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 4
                radius: 2
                color: TC.border
            }
            Row {
                spacing: 10
                Label {
                    visible: floorLayer.kind === "options"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u25A6"
                    color: "#FF6F00"
                    font.pixelSize: 20
                }
                Label {
                    objectName: "floorSheetTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: floorLayer.dialog.title || ""
                    color: TC.text1
                    font.pixelSize: 18
                    font.bold: true
                }
                Rectangle {
                    objectName: "mergedChip"
                    readonly property string tone: floorLayer.kind === "options" ? (floorLayer.dialog.mergedColor || "") : ""
                    visible: tone !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: mergedText.implicitWidth + 16
                    height: 22
                    radius: 11
                    color: floorLayer.kind === "options" ? (floorLayer.dialog.mergedFill || "transparent") : "transparent"
                    Label {
                        id: mergedText
                        anchors.centerIn: parent
                        text: "MERGED"
                        color: parent.tone !== "" ? parent.tone : "black"
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
            }
            Rectangle {
                visible: floorLayer.kind === "options"
                width: parent.width
                height: 1
                color: TC.border
            }
            Label {
                objectName: "floorSheetEmpty"
                visible: floorLayer.kind === "options" && sheet.entries.length === 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: floorLayer.dialog.emptyText || ""
                color: TC.text2
                font.pixelSize: 14
            }
            Repeater {
                model: sheet.entries
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    readonly property bool tile: floorLayer.kind === "drop"
                    objectName: "sheetEntry_" + entry.modelData.key
                    width: parent.width
                    height: 62
                    radius: 10
                    color: entry.tile ? entry.modelData.fill : "transparent"
                    border.color: entry.tile ? entry.modelData.border : "transparent"
                    Rectangle {
                        id: entryIcon
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 38
                        height: 38
                        radius: entry.tile ? 19 : 8
                        color: entry.tile ? entry.modelData.iconFill : entry.modelData.squareFill
                        Label {
                            anchors.centerIn: parent
                            text: entry.modelData.key === "swap" ? "\u21C4"
                                : (entry.modelData.key === "split" ? "\u2702" : "\u2A01")
                            color: entry.modelData.color
                            font.pixelSize: 18
                        }
                    }
                    Column {
                        anchors.left: entryIcon.right
                        anchors.leftMargin: 12
                        anchors.right: chevron.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        Label {
                            width: parent.width
                            text: entry.modelData.title
                            color: entry.tile ? entry.modelData.color : TC.text1
                            font.pixelSize: 15
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            objectName: "sheetEntrySubtitle"
                            width: parent.width
                            text: entry.modelData.subtitle
                            color: entry.tile ? TC.text2 : "#9E9E9E"
                            font.pixelSize: 13
                            elide: Text.ElideRight
                        }
                    }
                    Label {
                        id: chevron
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u203A"
                        color: entry.tile ? entry.modelData.color : TC.text2
                        font.pixelSize: 22
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: floorLayer.changes.answer(entry.modelData.key)
                    }
                }
            }
        }
    }

    Popup {
        id: loading
        readonly property var kinds: ["loading"]
        objectName: "floorLoading"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        background: Item {}
        Spinner {
            size: 40
            strokeWidth: 3
            color: "#FF6F00"
        }
    }
}
