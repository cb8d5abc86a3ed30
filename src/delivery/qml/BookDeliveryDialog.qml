pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// Books the courier of a relayed delivery order: its rates as courier
// buttons or speed cards per group, a question when the speed is not the
// customer's, and nothing closes it while a booking is under way.
Popup {
    id: dialog
    property RelayBookingController booking: null
    readonly property bool busy: dialog.booking !== null && dialog.booking.booking
    readonly property color deepOrange: "#E64A19"
    readonly property color red: "#D32F2F"
    signal finished()

    objectName: "bookDeliveryDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(560, (parent ? parent.width : 560) - 48)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) - 48)
    modal: true
    padding: 0
    closePolicy: dialog.busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: {
        question.close()
        dialog.finished()
    }

    Connections {
        target: dialog.booking
        function onBookedDone() {
            dialog.close()
        }
    }

    background: PopupFrame {
        radius: 14
    }

    component SpeedCard: Rectangle {
        id: speed
        property var option: ({})
        property color accent: "#1565C0"
        property RelayBookingController booking: null
        readonly property bool busy: speed.booking !== null && speed.booking.booking
        readonly property bool mine: speed.booking !== null && speed.booking.bookingKey === speed.option.key
        signal chosen(var option)
        objectName: "speedCard_" + speed.option.ref
        implicitWidth: 200
        implicitHeight: 96
        radius: 10
        color: Qt.rgba(speed.accent.r, speed.accent.g, speed.accent.b, speedTap.pressed ? 0.14 : 0.06)
        border.color: speed.accent
        border.width: speed.option.customerChoice ? 3 : 1
        opacity: speed.busy && !speed.mine ? 0.5 : 1
        MouseArea {
            id: speedTap
            anchors.fill: parent
            enabled: !speed.busy
            onClicked: speed.chosen(speed.option)
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: speed.mine
            running: visible
            Material.accent: speed.accent
        }
        ColumnLayout {
            visible: !speed.mine
            anchors.fill: parent
            anchors.margins: 10
            spacing: 2
            Label {
                text: speed.option.title
                color: speed.accent
                font.bold: true
                font.pixelSize: 15
            }
            Label {
                objectName: "speedPrice"
                text: speed.option.price
                color: TC.text1
                font.bold: true
                font.pixelSize: 17
            }
            Label {
                text: speed.option.deliveryLabel
                color: TC.text2
                font.pixelSize: 12
            }
            Label {
                objectName: "customerChoice"
                visible: speed.option.customerChoice
                text: "Customer's choice"
                color: speed.accent
                font.pixelSize: 11
                font.bold: true
            }
        }
    }

    component CourierButton: Button {

        id: courier
        font.capitalization: Font.MixedCase
        property var option: ({})
        property color accent: "#1565C0"
        property RelayBookingController booking: null
        readonly property bool mine: courier.booking !== null && courier.booking.bookingKey === courier.option.key
        objectName: "courierButton_" + courier.option.ref
        enabled: courier.booking !== null && !courier.booking.booking
        text: courier.mine ? "Booking…" : courier.option.label
        flat: true
        Material.foreground: courier.accent
        icon.width: 0
        onClicked: courier.booking.book(courier.option.ref)
        background: Rectangle {
            implicitHeight: 38
            radius: 8
            color: "transparent"
            border.color: courier.accent
            opacity: courier.enabled || courier.mine ? 1 : 0.45
        }
    }

    function choose(option) {
        if (option.question === "") {
            dialog.booking.book(option.ref)
            return
        }
        question.ref = option.ref
        question.text = option.question
        question.open()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 10
            Label {
                text: "\uD83D\uDE9A"
                color: dialog.deepOrange
                font.pixelSize: 22
            }
            Label {
                objectName: "bookTitle"
                Layout.fillWidth: true
                text: dialog.booking ? dialog.booking.title : ""
                color: TC.text1
                font.bold: true
                font.pixelSize: 17
                elide: Text.ElideRight
            }
            ToolButton {
                font.capitalization: Font.MixedCase
                objectName: "bookClose"
                text: "\u2715"
                enabled: !dialog.busy
                onClicked: dialog.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: TC.divider
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: body.implicitHeight + 32
            contentHeight: body.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: body
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                RowLayout {
                    visible: dialog.booking !== null && dialog.booking.loading
                    spacing: 12
                    BusyIndicator {
                        running: parent.visible
                        implicitWidth: 28
                        implicitHeight: 28
                    }
                    Label {
                        objectName: "bookLoading"
                        text: "Fetching courier rates…"
                        color: TC.text2
                    }
                }
                Label {
                    objectName: "bookLoadError"
                    visible: dialog.booking !== null && !dialog.booking.loading && dialog.booking.loadError !== ""
                    Layout.fillWidth: true
                    text: dialog.booking ? dialog.booking.loadError : ""
                    color: dialog.red
                    wrapMode: Text.Wrap
                }
                Button {
                    font.capitalization: Font.MixedCase
                    objectName: "bookRetry"
                    visible: dialog.booking !== null && !dialog.booking.loading && dialog.booking.loadError !== ""
                    text: "Retry"
                    flat: true
                    onClicked: dialog.booking.loadRates()
                    background: Rectangle {
                        implicitHeight: 36
                        implicitWidth: 96
                        radius: 8
                        color: "transparent"
                        border.color: TC.border
                    }
                }

                Repeater {
                    model: dialog.booking ? dialog.booking.groups : []
                    delegate: ColumnLayout {
                        id: group
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            text: group.modelData.title
                            color: group.modelData.accent
                            font.bold: true
                            font.pixelSize: 14
                        }
                        Label {
                            visible: !group.modelData.available
                            Layout.fillWidth: true
                            text: group.modelData.reason
                            color: TC.text2
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                        }
                        Flow {
                            visible: group.modelData.available
                            Layout.fillWidth: true
                            spacing: 8
                            Repeater {
                                model: group.modelData.speeds ? [] : group.modelData.options
                                delegate: CourierButton {
                                    required property var modelData
                                    option: modelData
                                    accent: group.modelData.accent
                                    booking: dialog.booking
                                }
                            }
                            Repeater {
                                model: group.modelData.speeds ? group.modelData.options : []
                                delegate: SpeedCard {
                                    required property var modelData
                                    option: modelData
                                    accent: group.modelData.accent
                                    booking: dialog.booking
                                    onChosen: option => dialog.choose(option)
                                }
                            }
                        }
                    }
                }

                Repeater {
                    model: dialog.booking ? dialog.booking.reasons : []
                    delegate: Label {
                        required property string modelData
                        Layout.fillWidth: true
                        text: modelData
                        color: TC.text2
                        wrapMode: Text.Wrap
                    }
                }
                Button {
                    id: autoBook
                    font.capitalization: Font.MixedCase
                    objectName: "bookAuto"
                    visible: dialog.booking !== null && dialog.booking.hasRates && !dialog.booking.anyCourier
                    enabled: !dialog.busy
                    text: dialog.booking !== null && dialog.booking.bookingKey === "auto" ? "Booking…" : "Book Delivery"
                    onClicked: dialog.booking.book("auto")
                    contentItem: RowLayout {
                        spacing: 8
                        BusyIndicator {
                            visible: dialog.booking !== null && dialog.booking.bookingKey === "auto"
                            running: visible
                            implicitWidth: 20
                            implicitHeight: 20
                            Material.accent: "white"
                        }
                        Label {
                            Layout.fillWidth: true
                            text: autoBook.text
                            color: "white"
                            font.bold: true
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        implicitWidth: 180
                        radius: 8
                        color: dialog.deepOrange
                        opacity: autoBook.enabled || (dialog.booking !== null && dialog.booking.bookingKey === "auto") ? 1 : 0.5
                    }
                }
                Label {
                    objectName: "bookError"
                    visible: dialog.booking !== null && dialog.booking.hasRates && dialog.booking.bookingError !== ""
                    Layout.fillWidth: true
                    text: dialog.booking ? dialog.booking.bookingError : ""
                    color: dialog.red
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    Dialog {
        id: question
        property string ref
        property string text

        objectName: "speedQuestion"
        background: PopupFrame { color: TC.page }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(460, (parent ? parent.width : 460) - 48)
        modal: true
        title: "Change delivery speed?"

        Label {
            objectName: "speedQuestionText"
            width: parent.width
            text: question.text + "\n\nConfirm that the customer agrees, then book."
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                font.capitalization: Font.MixedCase
                objectName: "speedGoBack"
                text: "Go back"
                flat: true
                onClicked: question.close()
            }
            Button {
                id: confirmButton
                font.capitalization: Font.MixedCase
                objectName: "speedConfirm"
                text: "Confirm & Book"
                flat: true
                // The label as written: a plain button would take "&" for a shortcut.
                contentItem: Label {
                    text: confirmButton.text
                    color: dialog.deepOrange
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    question.close()
                    if (dialog.opened && dialog.booking)
                        dialog.booking.book(question.ref)
                }
            }
        }
    }
}
