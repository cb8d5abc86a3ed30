pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Items
import Brelvo.Shell

// One item's details, read-only, following the controller while they load.
Popup {
    id: dialog
    required property ItemsController controller
    readonly property var details: controller.productDetails
    readonly property bool hasDetails: Object.keys(details).length > 0
    readonly property string message: controller.detailsMessage
    readonly property bool veg: Number(details.item_type) === OrderStates.ItemType.Veg
    readonly property bool available: Number(details.status) === OrderStates.EntityStatus.Active
    readonly property string categoryDescription: details.category !== undefined && details.category !== null
                                                  && typeof details.category.description === "string"
                                                  ? details.category.description : ""

    function text(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    objectName: "productDetailsDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: (parent ? parent.width : 800) * 0.6
    height: Math.min(implicitHeight, (parent ? parent.height : 600) * 0.8)
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 20
    background: PopupFrame {
        radius: 12
        border.color: TC.border
    }
    onClosed: dialog.forceActiveFocus()

    Item {
        anchors.fill: parent
        implicitHeight: dialog.controller.isLoadingDetails ? 120
                        : (!dialog.hasDetails ? (dialog.message !== "" ? noDetails.implicitHeight : 0)
                                              : body.implicitHeight)

        BusyIndicator {
            objectName: "detailsLoading"
            anchors.centerIn: parent
            visible: dialog.controller.isLoadingDetails
            running: visible
        }

        Column {
            id: noDetails
            objectName: "noDetails"
            anchors.centerIn: parent
            width: parent.width
            spacing: 12
            visible: !dialog.controller.isLoadingDetails && !dialog.hasDetails && dialog.message !== ""
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "📶✕"
                color: TC.text3
                font.pixelSize: 36
            }
            Label {
                objectName: "detailsMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: dialog.message
                color: TC.text2
            }
            Button {
                font.capitalization: Font.MixedCase
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Close"
                flat: true
                onClicked: dialog.close()
            }
        }

        ColumnLayout {
            id: body
            anchors.fill: parent
            spacing: 12
            visible: !dialog.controller.isLoadingDetails && dialog.hasDetails

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: "Product Details"
                    color: TC.text1
                    font.pixelSize: 20
                    font.bold: true
                }
                Button {
                    font.capitalization: Font.MixedCase
                    objectName: "closeDetailsButton"
                    text: "✕  Close"
                    flat: true
                    onClicked: dialog.close()
                }
            }
            Rectangle {
                objectName: "cachedNote"
                Layout.fillWidth: true
                visible: dialog.message !== ""
                implicitHeight: note.implicitHeight + 16
                radius: 8
                color: Qt.rgba(1, 0.44, 0, 0.12)
                Label {
                    id: note
                    anchors.fill: parent
                    anchors.margins: 8
                    text: dialog.message
                    color: "#E65100"
                    wrapMode: Text.Wrap
                }
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: content.implicitHeight
                contentWidth: availableWidth
                clip: true

                ColumnLayout {
                    id: content
                    width: parent.width
                    spacing: 16

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 20
                        Rectangle {
                            Layout.preferredWidth: 180
                            Layout.preferredHeight: 180
                            Layout.alignment: Qt.AlignTop
                            radius: 10
                            border.color: TC.border
                            color: previewSource === "" ? TC.chip : "transparent"
                            clip: true
                            readonly property string previewSource: typeof dialog.details.preview === "string"
                                                                    ? dialog.details.preview : ""
                            Picture {
                                objectName: "detailsPreview"
                                anchors.fill: parent
                                anchors.margins: 1
                                address: parent.previewSource
                                fillMode: Image.PreserveAspectCrop
                            }
                            Label {
                                anchors.centerIn: parent
                                visible: parent.previewSource === ""
                                text: "🖼"
                                color: TC.text3
                                font.pixelSize: 48
                            }
                        }
                        Column {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 10
                            DetailRow { label: "Name"; glyph: "🏷"; value: dialog.text(dialog.details.name) }
                            DetailRow { label: "Category"; glyph: "🗂"; value: dialog.text(dialog.details.category_name) }
                            DetailRow { label: "Price"; glyph: "💲"; value: dialog.text(dialog.details.currency_price) }
                            DetailRow {
                                objectName: "typeRow"
                                label: "Type"
                                glyph: "🍃"
                                value: dialog.veg ? "Veg" : "Non-Veg"
                                tone: dialog.veg ? "#2E7D32" : "#C62828"
                            }
                            DetailRow {
                                objectName: "statusRow"
                                label: "Status"
                                glyph: "●"
                                value: dialog.available ? "Available" : "Unavailable"
                                tone: dialog.available ? "#2E7D32" : "#C62828"
                            }
                            DetailRow {
                                label: "Description"
                                glyph: "📝"
                                visible: typeof dialog.details.description === "string"
                                         && dialog.details.description !== ""
                                value: dialog.text(dialog.details.description)
                            }
                        }
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 8
                        visible: dialog.categoryDescription !== ""
                        Label {
                            text: "Category Description"
                            color: TC.text1
                            font.weight: Font.DemiBold
                        }
                        Rectangle {
                            width: parent.width
                            implicitHeight: categoryText.implicitHeight + 20
                            radius: 8
                            color: "transparent"
                            border.color: TC.border
                            Label {
                                id: categoryText
                                anchors.fill: parent
                                anchors.margins: 10
                                text: dialog.categoryDescription
                                color: TC.text2
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }
}
