pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Customers

// A customer's tags as tick boxes over the back office's catalogue; the
// saved list goes back into the table row through the controller.
Popup {
    id: dialog
    // The table whose row the saved tags go to; it ends each opening.
    property UserListController table: null
    property CustomerTagsController tags: null
    readonly property bool loading: dialog.tags?.loading ?? true
    readonly property bool saving: dialog.tags?.saving ?? false
    readonly property string errorText: dialog.tags?.errorText ?? ""
    readonly property var tagRows: dialog.tags?.tagRows ?? []

    objectName: "customerTagsDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    width: 420
    height: 460
    padding: 24
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    // A dismissal during a save leaves the row as it was.
    onAboutToHide: if (dialog.tags) dialog.tags.dismiss()
    onClosed: if (dialog.table && dialog.tags) dialog.table.closeTags(dialog.tags)

    function openFor(controller) {
        dialog.tags = controller
        dialog.open()
        controller.start()
    }

    Connections {
        target: dialog.tags
        function onSaved() { dialog.close() }
    }

    background: PopupFrame {
        radius: 12
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: "Customer tags"
                font.pixelSize: 18
                font.bold: true
                color: TC.text1
            }
            Label {
                objectName: "tagsCustomerName"
                Layout.fillWidth: true
                text: dialog.tags?.customerName ?? ""
                color: TC.text2
                elide: Text.ElideRight
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Spinner {
                objectName: "tagsSpinner"
                anchors.centerIn: parent
                size: 32
                strokeWidth: 3
                visible: dialog.loading
            }
            Label {
                objectName: "tagsEmptyText"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                visible: !dialog.loading && dialog.tagRows.length === 0
                text: dialog.errorText !== "" ? dialog.errorText
                      : "No tags yet. Add some in the admin panel under Customers > Tags."
                color: dialog.errorText !== "" ? "#D32F2F" : TC.text2
                wrapMode: Text.WordWrap
            }
            ListView {
                id: tagList
                objectName: "tagsList"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                visible: !dialog.loading && count > 0
                // Kept by tag: a tick changes its own row, so the list stays
                // where it was scrolled.
                model: KeyedRowsModel {
                    rows: dialog.tagRows
                }
                ScrollBar.vertical: ScrollBar {}
                delegate: RowLayout {
                    id: tagRow
                    required property var row
                    objectName: "tagRow:" + tagRow.row.id
                    width: tagList.width
                    spacing: 8
                    CheckBox {
                        objectName: "tagTick"
                        checked: tagRow.row.checked
                        enabled: !dialog.saving
                        onToggled: dialog.tags.setTicked(tagRow.row.id, checked)
                    }
                    Rectangle {
                        implicitWidth: 10
                        implicitHeight: 10
                        radius: 5
                        color: tagRow.row.color
                    }
                    Label {
                        text: tagRow.row.name
                        color: TC.text1
                        elide: Text.ElideRight
                        Layout.fillWidth: !tagRow.row.auto
                    }
                    Label {
                        visible: tagRow.row.auto
                        text: "Automatic"
                        color: TC.text3
                        font.pixelSize: 11
                        Layout.fillWidth: true
                    }
                }
            }
        }
        Label {
            objectName: "tagsErrorText"
            Layout.fillWidth: true
            visible: dialog.errorText !== "" && dialog.tagRows.length > 0
            text: dialog.errorText
            color: "#D32F2F"
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "tagsCancel"
                text: "Cancel"
                flat: true
                enabled: !dialog.saving
                onClicked: dialog.close()
            }
            FilledButton {
                objectName: "tagsSave"
                text: dialog.saving ? "Saving..." : "Save"
                enabled: dialog.tags?.canSave ?? false
                onClicked: dialog.tags.requestSave()
            }
        }
    }
}
