pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Customers

// Every customer in a searchable, paged table with status, badges and tags;
// each row opens its tags, detail page, edit form or delete confirmation.
Rectangle {
    id: screen
    required property UserListController controller
    required property CustomerForms forms
    // The application's navigator: push(route, arguments).
    property var navigator: null
    property var pendingDeleteId: 0
    property var formCustomer: ({})
    // The add form reloads the list however it closes; the edit form after a save.
    property bool formCreates: true
    readonly property color accent: "#FF6F00"
    readonly property int actionWidth: 176
    readonly property var rowChoices: [5, 10, 20, 50]

    objectName: "customersListScreen"
    color: TC.page

    // The list loads once the first frame is up.
    Timer {
        interval: 0
        running: true
        onTriggered: screen.controller.reload()
    }

    Connections {
        target: screen.controller
        function onEditRequested(customer) { screen.openForm(customer) }
    }

    function openForm(customer) {
        screen.formCreates = Object.keys(customer).length === 0
        screen.formCustomer = customer
        formPanel.open()
    }

    function rowAction(name, id) {
        if (name === "tags")
            tagsDialog.openFor(screen.controller.openTags(id))
        else if (name === "view" && screen.navigator)
            screen.navigator.push("/customer-detail", { customerId: id })
        else if (name === "edit")
            screen.controller.requestEdit(id)
        else if (name === "delete") {
            screen.pendingDeleteId = id
            deleteDialog.open()
        }
    }

    component HeaderCell: Label {
        property int share: 1
        Layout.fillWidth: true
        Layout.preferredWidth: share
        font.pixelSize: 12
        font.bold: true
        font.letterSpacing: 0.5
        color: TC.text2
    }

    component RowButton: ToolButton {
        id: rowButton
        property color tint
        property string tip
        implicitWidth: 38
        implicitHeight: 38
        font.pixelSize: 17
        ToolTip.visible: hovered
        ToolTip.text: tip
        contentItem: Label {
            text: rowButton.text
            font: rowButton.font
            color: rowButton.tint
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 8
            color: Qt.rgba(rowButton.tint.r, rowButton.tint.g, rowButton.tint.b, rowButton.down ? 0.22 : 0.1)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        RowLayout {
            spacing: 12
            Rectangle {
                implicitWidth: 48
                implicitHeight: 48
                radius: 12
                color: "#FFF3E0"
                Label {
                    anchors.centerIn: parent
                    text: "\u263A"
                    color: screen.accent
                    font.pixelSize: 26
                }
            }
            ColumnLayout {
                spacing: 2
                Label {
                    text: "Customers"
                    font.pixelSize: 22
                    font.bold: true
                    color: TC.text1
                }
                Label {
                    objectName: "customersCount"
                    text: screen.controller.totalItems + " registered customers"
                    color: TC.text2
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            TextField {
                objectName: "customersSearch"
                Layout.fillWidth: true
                leftPadding: 36
                placeholderText: "Search customers..."
                onTextChanged: screen.controller.filterUsers(text)
                Label {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2315"
                    color: TC.text3
                    font.pixelSize: 18
                }
            }
            RowButton {
                objectName: "customersRefresh"
                text: "\u21BB"
                tint: TC.text2
                tip: "Refresh"
                onClicked: screen.controller.reload()
            }
            Button {
                objectName: "customersDues"
                text: "Dues"
                onClicked: if (screen.navigator) screen.navigator.push("/customer-dues")
            }
            FilledButton {
                objectName: "customersAdd"
                text: "Add Customer"
                onClicked: screen.openForm({})
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 10
            color: TC.card
            border.color: TC.border
            clip: true

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 1
                spacing: 0

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 44
                    color: TC.surface
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        spacing: 8
                        HeaderCell { text: "NAME"; share: 3 }
                        HeaderCell { text: "EMAIL"; share: 3 }
                        HeaderCell { text: "PHONE"; share: 2 }
                        HeaderCell { text: "STATUS"; share: 2 }
                        HeaderCell { text: "BADGES"; share: 3 }
                        HeaderCell {
                            text: "ACTION"
                            Layout.fillWidth: false
                            Layout.preferredWidth: screen.actionWidth
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: TC.divider
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Spinner {
                        objectName: "customersSpinner"
                        anchors.centerIn: parent
                        size: 36
                        strokeWidth: 3
                        visible: screen.controller.isLoading
                    }
                    ErrorStateWidget {
                        objectName: "customersError"
                        anchors.fill: parent
                        visible: !screen.controller.isLoading && screen.controller.errorMessage !== ""
                        message: screen.controller.errorMessage
                    }
                    Column {
                        objectName: "customersEmpty"
                        anchors.centerIn: parent
                        spacing: 8
                        visible: !screen.controller.isLoading && screen.controller.errorMessage === ""
                                 && screen.controller.pageRows.length === 0
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "\u263A"
                            font.pixelSize: 44
                            color: TC.text3
                        }
                        Label {
                            text: "No customers found"
                            color: TC.text2
                            font.pixelSize: 15
                        }
                    }
                    ListView {
                        id: rows
                        objectName: "customersRows"
                        anchors.fill: parent
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        visible: !screen.controller.isLoading && screen.controller.errorMessage === ""
                                 && screen.controller.pageRows.length > 0
                        model: screen.controller.pageRows
                        ScrollBar.vertical: ScrollBar {}
                        delegate: Item {
                            id: row
                            required property var modelData
                            required property int index
                            objectName: "customerRow:" + row.modelData.id
                            width: rows.width
                            height: Math.max(56, cells.implicitHeight + 16)

                            RowLayout {
                                id: cells
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.leftMargin: 16
                                anchors.rightMargin: 16
                                spacing: 8
                                Label {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 3
                                    text: row.modelData.name
                                    elide: Text.ElideRight
                                    color: TC.text1
                                    font.bold: true
                                }
                                Label {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 3
                                    text: row.modelData.email
                                    elide: Text.ElideRight
                                    color: TC.text2
                                }
                                Label {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 2
                                    text: row.modelData.phone
                                    elide: Text.ElideRight
                                    color: TC.text2
                                }
                                Item {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 2
                                    implicitHeight: status.implicitHeight
                                    CustomerChip {
                                        id: status
                                        label: row.modelData.active ? "Active" : "Inactive"
                                        tint: row.modelData.active ? "#16A34A" : "#DC2626"
                                    }
                                }
                                Flow {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 3
                                    spacing: 4
                                    Repeater {
                                        model: row.modelData.chips
                                        CustomerChip {
                                            required property var modelData
                                            label: modelData.label
                                            tint: modelData.color
                                        }
                                    }
                                }
                                Row {
                                    Layout.preferredWidth: screen.actionWidth
                                    spacing: 6
                                    RowButton {
                                        objectName: "rowTags"
                                        text: "#"
                                        tint: "#9333EA"
                                        tip: "Tags"
                                        onClicked: screen.rowAction("tags", row.modelData.id)
                                    }
                                    RowButton {
                                        objectName: "rowView"
                                        text: "\u25C9"
                                        tint: screen.accent
                                        tip: "View"
                                        onClicked: screen.rowAction("view", row.modelData.id)
                                    }
                                    RowButton {
                                        objectName: "rowEdit"
                                        text: "\u270E"
                                        tint: "#16A34A"
                                        tip: "Edit"
                                        onClicked: screen.rowAction("edit", row.modelData.id)
                                    }
                                    RowButton {
                                        objectName: "rowDelete"
                                        text: "\u2716"
                                        tint: "#DC2626"
                                        tip: "Delete"
                                        onClicked: screen.rowAction("delete", row.modelData.id)
                                    }
                                }
                            }
                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 1
                                color: TC.divider
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "customersPagination"
            Layout.fillWidth: true
            visible: screen.controller.totalPages > 1
            spacing: 8
            Label {
                objectName: "customersShowing"
                Layout.fillWidth: true
                text: "Showing " + (screen.controller.startIndex + 1) + " to " + screen.controller.endIndex
                      + " of " + screen.controller.totalItems + " customers"
                color: TC.text2
            }
            Label {
                objectName: "customersRowsLabel"
                text: "Rows per page:"
                color: TC.text2
            }
            ComboBox {
                objectName: "customersRowsPerPage"
                popup.background: PopupFrame { radius: 4 }
                implicitWidth: 84
                model: screen.rowChoices
                currentIndex: screen.rowChoices.indexOf(screen.controller.rowsPerPage)
                onActivated: index => screen.controller.updateRowsPerPage(screen.rowChoices[index])
            }
            RowButton {
                objectName: "customersPrevious"
                text: "\u2039"
                tint: enabled ? TC.text1 : TC.text3
                tip: "Previous page"
                enabled: screen.controller.currentPage >= 2
                onClicked: screen.controller.goToPreviousPage()
            }
            Repeater {
                model: screen.controller.pageButtons
                delegate: Rectangle {
                    id: pageButton
                    required property int modelData
                    readonly property bool current: modelData === screen.controller.currentPage
                    objectName: "customersPage:" + modelData
                    implicitWidth: 36
                    implicitHeight: 36
                    radius: 8
                    color: pageButton.current ? screen.accent : "transparent"
                    border.color: pageButton.current ? screen.accent : TC.border
                    Label {
                        anchors.centerIn: parent
                        text: pageButton.modelData
                        color: pageButton.current ? "#FFFFFF" : TC.text1
                        font.bold: pageButton.current
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: screen.controller.goToPage(pageButton.modelData)
                    }
                }
            }
            RowButton {
                objectName: "customersNext"
                text: "\u203A"
                tint: enabled ? TC.text1 : TC.text3
                tip: "Next page"
                enabled: screen.controller.currentPage < screen.controller.totalPages
                onClicked: screen.controller.goToNextPage()
            }
        }
    }

    CustomerTagsDialog {
        id: tagsDialog
        table: screen.controller
    }

    Dialog {
        id: deleteDialog
        objectName: "customersDeleteDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 400
        padding: 20
        title: "Delete Customer"
        background: PopupFrame {
            radius: 12
        }
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        Label {
            width: parent.width
            text: "Are you sure you want to delete this customer?"
            wrapMode: Text.WordWrap
            color: TC.text1
        }
        footer: DialogButtonBox {
            Button {
                objectName: "customersDeleteCancel"
                text: "Cancel"
                flat: true
                onClicked: deleteDialog.close()
            }
            Button {
                objectName: "customersDeleteConfirm"
                text: "Delete"
                flat: true
                contentItem: Label {
                    text: "Delete"
                    color: "#DC2626"
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    deleteDialog.close()
                    screen.controller.requestDelete(screen.pendingDeleteId)
                }
            }
        }
    }

    CustomerFormPanel {
        id: formPanel
        forms: screen.forms
        customer: screen.formCustomer
        onSaved: screen.controller.reload()
        onClosed: if (screen.formCreates) screen.controller.reload()
    }
}
