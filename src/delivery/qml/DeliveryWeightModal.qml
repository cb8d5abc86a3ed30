import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// The weight confirmation over the whole page: the parcel's final weight,
// the delivery speed of a normal parcel, the fee and the booking. Draws
// nothing while the controller's modal is closed.
Item {
    id: modal
    required property DeliveryOrdersController controller
    property DeliveryQuestionDialog question: null
    readonly property var view: modal.controller.weightModal
    readonly property bool busy: modal.view.booking === true
    readonly property bool checking: modal.view.checking === true
    visible: modal.view.open === true
    property int seenSerial: -1

    function prefill() {
        if (modal.view.open === true && modal.view.serial !== modal.seenSerial) {
            modal.seenSerial = modal.view.serial
            weightField.text = modal.view.weightText
        }
    }
    function confirmAndBook() {
        const question = modal.controller.speedChangeQuestion()
        if (question === "" || modal.question === null) {
            modal.controller.confirmBookingNow()
            return
        }
        const controller = modal.controller
        modal.question.ask("Change delivery speed?", question, "Go back", "Confirm & Book",
                           "#FF6F00", true, function() { controller.confirmBookingNow() })
    }
    onViewChanged: modal.prefill()
    Component.onCompleted: modal.prefill()

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        // Taps on the layer stop here.
        MouseArea { anchors.fill: parent }
    }

    Rectangle {
        objectName: "weightCard"
        anchors.centerIn: parent
        width: Math.min(460, modal.width - 48)
        height: Math.min(content.implicitHeight + 40, modal.height - 32)
        radius: 16
        color: TC.card
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12

            Label {
                text: "Confirm Delivery Weight"
                font.pixelSize: 19
                font.bold: true
                color: TC.text1
            }
            Label {
                objectName: "weightIntro"
                Layout.fillWidth: true
                text: modal.view.intro ?? ""
                wrapMode: Text.Wrap
                color: TC.text2
                font.pixelSize: 13
            }
            Label {
                text: "Final Weight (kg)"
                color: TC.text1
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            TextField {
                id: weightField
                objectName: "weightField"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                onTextEdited: modal.controller.setModalWeightText(weightField.text)
            }

            ColumnLayout {
                objectName: "speedSection"
                visible: modal.view.showSpeeds === true
                Layout.fillWidth: true
                spacing: 8
                Label {
                    text: "Delivery speed"
                    color: TC.text1
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    DeliverySpeedCard {
                        objectName: "speed:surface"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        title: "Surface"
                        option: modal.view.surface ?? ({})
                        selected: modal.view.speed === "surface"
                        pressable: !modal.checking && !modal.busy
                        onChosen: modal.controller.selectSpeed("surface")
                    }
                    DeliverySpeedCard {
                        objectName: "speed:air"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        title: "Air"
                        option: modal.view.air ?? ({})
                        selected: modal.view.speed === "air"
                        pressable: !modal.checking && !modal.busy
                        onChosen: modal.controller.selectSpeed("air")
                    }
                }
                Label {
                    objectName: "customerChoice"
                    visible: (modal.view.customerChoice ?? "") !== ""
                    text: modal.view.customerChoice ?? ""
                    color: TC.text2
                    font.pixelSize: 12
                }
                Rectangle {
                    objectName: "speedChangeBox"
                    visible: (modal.view.speedChange ?? "") !== ""
                    Layout.fillWidth: true
                    implicitHeight: changeColumn.implicitHeight + 20
                    radius: 8
                    color: "#FFF8E1"
                    border.color: "#FFCA28"
                    ColumnLayout {
                        id: changeColumn
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 4
                        Label {
                            text: "Delivery speed changed"
                            color: "#FF6F00"
                            font.pixelSize: 13
                            font.bold: true
                        }
                        Label {
                            objectName: "speedChangeText"
                            Layout.fillWidth: true
                            text: modal.view.speedChange ?? ""
                            color: "#FF6F00"
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: "Delivery fee"
                    color: TC.text1
                    font.pixelSize: 14
                }
                Label {
                    objectName: "weightFee"
                    text: modal.view.fee ?? "—"
                    color: TC.text1
                    font.pixelSize: 15
                    font.bold: true
                }
            }
            Label {
                visible: (modal.view.courierName ?? "") !== ""
                text: modal.view.courierName ?? ""
                color: "#9E9E9E"
                font.pixelSize: 12
            }
            Label {
                objectName: "weightError"
                Layout.fillWidth: true
                visible: (modal.view.error ?? "") !== ""
                text: modal.view.error ?? ""
                color: "#B00020"
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            DeliveryTextButton {
                objectName: "recheckButton"
                visible: modal.view.showRecheck === true
                Layout.fillWidth: true
                text: modal.checking ? "Checking…" : "Re-check Fee for This Weight"
                enabled: !modal.checking
                textColor: "#FF6F00"
                onClicked: modal.controller.checkFee()
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Button {
                    id: confirmButton
                    objectName: "confirmBookButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: modal.busy ? "Booking…" : "Confirm & Book"
                    enabled: modal.view.canConfirm === true
                    onClicked: modal.confirmAndBook()
                    contentItem: Label {
                        text: confirmButton.text
                        color: "white"
                        font.pixelSize: 14
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 8
                        color: confirmButton.enabled ? "#FF6F00" : "#FFCC80"
                    }
                }
                DeliveryTextButton {
                    objectName: "weightCancelButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Cancel"
                    enabled: !modal.busy
                    onClicked: modal.controller.closeWeightModal()
                }
            }
        }
    }
}
