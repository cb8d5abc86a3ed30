pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Stock

// One incoming transfer: received line by line or rejected while
// "pending", read-only with what was received and matched otherwise. A
// receipt or a rejection that went through goes back to the list.
Rectangle {
    id: screen
    required property ReceiveIncomingTransferState form
    property var navigator: null
    readonly property color accent: "#FF6F00"
    readonly property color indigo: "#3949AB"
    readonly property bool downloading: screen.form.loaded
        && screen.form.controller !== null
        && screen.form.controller.downloadingDcId === screen.form.transferId

    objectName: "receiveIncomingTransferScreen"
    color: TC.page
    Material.accent: screen.accent

    // A flat button whose text keeps its own colour.
    component ToneButton: Button {
        id: toneButton
        property color tone: TC.text1
        flat: true
        font.capitalization: Font.MixedCase
        contentItem: Label {
            text: toneButton.text
            color: toneButton.enabled ? toneButton.tone : TC.text3
            font: toneButton.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    component HeaderCell: Label {
        property int share: 1
        Layout.fillWidth: true
        Layout.preferredWidth: share
        color: TC.text2
        font.bold: true
        font.pixelSize: 12
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // App bar
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: TC.card
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 12
                ToolButton {
                    objectName: "backButton"
                    text: "\u2190"
                    font.pixelSize: 20
                    onClicked: if (screen.navigator) screen.navigator.pop()
                }
                Label {
                    objectName: "screenTitle"
                    Layout.fillWidth: true
                    text: screen.form.title
                    font.pixelSize: 20
                    font.bold: true
                    color: TC.text1
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "loadingSpinner"
                anchors.centerIn: parent
                visible: running
                running: screen.form.loading
            }

            ColumnLayout {
                objectName: "errorState"
                anchors.centerIn: parent
                visible: !screen.form.loading && !screen.form.loaded
                spacing: 12
                Label { Layout.alignment: Qt.AlignHCenter; text: "\u26A0"; color: "#EF9A9A"; font.pixelSize: 56 }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Failed to load transfer"
                    color: TC.text1
                    font.pixelSize: 16
                }
                Button {
                    objectName: "retryButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Retry"
                    font.capitalization: Font.MixedCase
                    onClicked: screen.form.retry()
                }
            }

            RowLayout {
                objectName: "transferBody"
                anchors.fill: parent
                visible: !screen.form.loading && screen.form.loaded
                spacing: 0

                // Left column
                ScrollView {
                    Layout.preferredWidth: 280
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    ColumnLayout {
                        width: 280 - 32
                        x: 16
                        y: 16
                        spacing: 12
                        StockReceivingSummary {
                            objectName: "summaryCard"
                            Layout.fillWidth: true
                            rows: screen.form.summaryRows
                            badge: screen.form.badge
                            tone: screen.form.tone
                        }
                        ToneButton {
                            objectName: "dcButton"
                            Layout.fillWidth: true
                            visible: screen.form.hasDc
                            enabled: !screen.downloading
                            text: screen.downloading ? "Loading..." : "View Delivery Challan"
                            tone: screen.indigo
                            background: Rectangle { radius: 8; color: "transparent"; border.color: screen.indigo }
                            onClicked: screen.form.viewDc()
                        }
                        Label {
                            visible: screen.form.canReceive
                            text: "Notes"
                            color: TC.text2
                            font.bold: true
                        }
                        TextArea {
                            objectName: "notesField"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 84
                            visible: screen.form.canReceive
                            placeholderText: "Optional notes about this receipt"
                            wrapMode: TextEdit.Wrap
                            text: screen.form.notesText
                            onTextChanged: if (text !== screen.form.notesText) screen.form.notesText = text
                        }
                        ToneButton {
                            objectName: "rejectButton"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 48
                            visible: screen.form.canReceive
                            enabled: !screen.form.submitting
                            text: "\u2716  Reject Transfer"
                            tone: "#D32F2F"
                            background: Rectangle { radius: 8; color: "transparent"; border.color: Qt.rgba(0.827, 0.184, 0.184, 0.6) }
                            onClicked: rejectDialog.ask()
                        }
                        Button {
                            id: confirmButton
                            objectName: "confirmButton"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 52
                            visible: screen.form.canReceive
                            enabled: !screen.form.submitting
                            text: screen.form.submitting ? "Submitting..." : "\u2714  Confirm Receipt"
                            font.capitalization: Font.MixedCase
                            font.bold: true
                            background: Rectangle {
                                radius: 8
                                color: confirmButton.enabled ? screen.accent : Qt.rgba(1, 0.435, 0, 0.55)
                            }
                            contentItem: Item {
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 8
                                    BusyIndicator {
                                        visible: screen.form.submitting
                                        running: visible
                                        width: 20
                                        height: 20
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Label {
                                        text: confirmButton.text
                                        color: "white"
                                        font: confirmButton.font
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                            onClicked: screen.form.confirm()
                        }
                        Rectangle {
                            objectName: "readOnlyNotice"
                            Layout.fillWidth: true
                            visible: !screen.form.canReceive
                            implicitHeight: noticeRow.implicitHeight + 20
                            radius: 8
                            color: TC.surface
                            border.color: TC.border
                            RowLayout {
                                id: noticeRow
                                anchors.fill: parent
                                anchors.margins: 10
                                spacing: 8
                                Label { text: "\u24D8"; color: TC.text2 }
                                Label {
                                    objectName: "noticeText"
                                    Layout.fillWidth: true
                                    wrapMode: Text.WordWrap
                                    text: screen.form.notice
                                    color: TC.text2
                                }
                            }
                        }
                    }
                }

                Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: TC.divider }

                // Items
                ScrollView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    ColumnLayout {
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 8
                        Label {
                            objectName: "itemsLabel"
                            text: "Items (" + screen.form.itemCount + ")"
                            color: TC.text1
                            font.bold: true
                            font.pixelSize: 16
                        }
                        Label {
                            visible: screen.form.canReceive
                            text: "Adjust received quantities if different from dispatched amount"
                            color: TC.text2
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: table.implicitHeight
                            radius: 10
                            color: TC.card
                            border.color: TC.border
                            ColumnLayout {
                                id: table
                                width: parent.width
                                spacing: 0
                                Label {
                                    objectName: "noItems"
                                    visible: screen.form.itemCount === 0
                                    Layout.margins: 16
                                    text: "No items in this transfer"
                                    color: TC.text2
                                }
                                RowLayout {
                                    visible: screen.form.itemCount > 0
                                    Layout.fillWidth: true
                                    Layout.margins: 12
                                    spacing: 8
                                    HeaderCell { text: "Item"; share: 4 }
                                    HeaderCell { text: "Dispatched Qty"; share: 2 }
                                    HeaderCell { visible: screen.form.canReceive; text: "Receive Qty"; Layout.fillWidth: false; Layout.preferredWidth: 120 }
                                    HeaderCell { visible: !screen.form.canReceive; text: "Received"; share: 2 }
                                    HeaderCell { visible: !screen.form.canReceive; text: "Match"; share: 2 }
                                }
                                Repeater {
                                    model: screen.form.rows
                                    delegate: ColumnLayout {
                                        id: line
                                        required property var modelData
                                        required property int index
                                        Layout.fillWidth: true
                                        spacing: 0
                                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: TC.divider }
                                        RowLayout {
                                            Layout.fillWidth: true
                                            Layout.margins: 12
                                            spacing: 8
                                            ColumnLayout {
                                                Layout.fillWidth: true
                                                Layout.preferredWidth: 4
                                                spacing: 2
                                                Label { Layout.fillWidth: true; text: line.modelData.name; color: TC.text1; font.weight: Font.DemiBold; elide: Text.ElideRight }
                                                Label { visible: line.modelData.unit.length > 0; text: line.modelData.unit; color: TC.text2; font.pixelSize: 11 }
                                                StockReceivingBadge {
                                                    objectName: "matchBadge:" + line.index
                                                    label: line.modelData.matchText
                                                    tone: line.modelData.matched ? "green" : "grey"
                                                    tint: 0.1
                                                    edge: 0.35
                                                }
                                            }
                                            Label { Layout.fillWidth: true; Layout.preferredWidth: 2; text: line.modelData.dispatched; color: TC.text2 }
                                            TextField {
                                                objectName: "quantityField:" + line.index
                                                visible: screen.form.canReceive
                                                Layout.preferredWidth: 120
                                                Layout.preferredHeight: 34
                                                horizontalAlignment: Text.AlignRight
                                                font.weight: Font.DemiBold
                                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                                verticalAlignment: TextInput.AlignVCenter
                                                topPadding: 0
                                                bottomPadding: 0
                                                leftPadding: 6
                                                background: Rectangle {
                                                    radius: 6
                                                    color: TC.card
                                                    border.color: TC.border
                                                }
                                                text: screen.form.quantityTexts[line.index] ?? ""
                                                rightPadding: unitSuffix.implicitWidth + 8
                                                onTextEdited: {
                                                    const kept = screen.form.setQuantityText(line.index, text)
                                                    if (kept !== text)
                                                        text = kept
                                                }
                                                Label {
                                                    id: unitSuffix
                                                    anchors.right: parent.right
                                                    anchors.rightMargin: 4
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    text: line.modelData.unit
                                                    color: TC.text2
                                                    font.pixelSize: 10
                                                }
                                            }
                                            Label {
                                                visible: !screen.form.canReceive
                                                Layout.fillWidth: true
                                                Layout.preferredWidth: 2
                                                text: line.modelData.received
                                                color: TC.text1
                                                font.weight: Font.DemiBold
                                            }
                                            Item {
                                                visible: !screen.form.canReceive
                                                Layout.fillWidth: true
                                                Layout.preferredWidth: 2
                                                implicitHeight: matchColumn.implicitHeight
                                                StockReceivingBadge {
                                                    id: matchColumn
                                                    objectName: "matchColumn:" + line.index
                                                    label: line.modelData.matchColumn
                                                    tone: line.modelData.matched ? "green" : "grey"
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: rejectDialog
        objectName: "rejectDialog"
        anchors.centerIn: parent
        width: 420
        modal: true
        title: "Reject Transfer"

        function ask() {
            reasonField.text = ""
            rejectDialog.open()
        }

        contentHeight: reasonColumn.implicitHeight
        background: PopupFrame {
            radius: 10
            border.color: TC.border
        }

        ColumnLayout {
            id: reasonColumn
            width: parent.width
            spacing: 10
            Label { text: "Add a reason (optional):"; color: TC.text1 }
            TextArea {
                id: reasonField
                objectName: "reasonField"
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                placeholderText: "Reason for rejection"
                wrapMode: TextEdit.Wrap
            }
        }
        footer: DialogButtonBox {
            ToneButton {
                objectName: "rejectCancel"
                text: "Cancel"
                tone: TC.text2
                onClicked: rejectDialog.close()
            }
            ToneButton {
                objectName: "rejectConfirm"
                text: "Reject"
                tone: "#D32F2F"
                onClicked: {
                    rejectDialog.close()
                    screen.form.confirmReject(reasonField.text)
                }
            }
        }
    }

    Connections {
        target: screen.form
        function onCloseRequested() {
            if (screen.navigator)
                screen.navigator.pop()
        }
    }
}
