import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Till

// "Open Till": after a PIN login with till management on, or while the
// branch has not said whether it is on (a wait with Retry). A progress ring
// while the back office is asked for an open session; then the opening
// float, an optional petty cash float and a note. No app bar, no drawer:
// the only ways on are an open session or a successful opening.
Item {
    id: screen
    required property TillOpeningState controller

    objectName: "tillOpeningScreen"
    Component.onCompleted: screen.controller.start()

    Rectangle {
        anchors.fill: parent
        color: TC.page
    }

    BusyIndicator {
        objectName: "tillChecking"
        anchors.centerIn: parent
        visible: screen.controller.checking && !screen.controller.waitingForRule
        running: visible
    }

    // The branch has not said yet whether its till comes first.
    Column {
        objectName: "tillRuleWait"
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 32)
        spacing: 16
        visible: screen.controller.waitingForRule

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: parent.visible
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Waiting for the branch's till settings…"
            color: TC.text1
            font.pixelSize: 16
        }
        TillButton {
            objectName: "tillRuleRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 44
            text: "Retry"
            onClicked: screen.controller.retry()
        }
    }

    Flickable {
        id: scroller
        objectName: "tillOpeningForm"
        anchors.fill: parent
        visible: !screen.controller.checking
        contentHeight: Math.max(height, card.height + 48)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Rectangle {
            id: card
            width: Math.min(480, scroller.width - 32)
            height: form.implicitHeight + 48
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.height - height) / 2)
            radius: 16
            color: TC.card
            border.color: TC.border

            Column {
                id: form
                x: 24
                y: 24
                width: card.width - 48
                spacing: 18

                TillHeader {
                    title: "Open Till"
                    subtitle: "Enter opening cash for this shift"
                }
                TillAmountField {
                    id: balance
                    objectName: "openingBalance"
                    width: form.width
                    label: "Opening Cash Balance"
                    helper: "Count the cash in the drawer and enter the total"
                    error: screen.controller.balanceError
                }
                TillAmountField {
                    id: pettyCash
                    objectName: "openingPettyCash"
                    width: form.width
                    label: "Petty Cash Float"
                    helper: "Separate petty cash kept for small expenses (optional)"
                }
                TillTextField {
                    id: note
                    objectName: "openingNote"
                    width: form.width
                    label: "Note (optional)"
                    hint: "Any remarks about the opening count…"
                    lines: 2
                }
                TillButton {
                    objectName: "openTillButton"
                    width: form.width
                    height: 48
                    enabled: !screen.controller.busy
                    text: screen.controller.busy ? "" : "Open Till & Start Shift"
                    onClicked: screen.controller.submit(balance.text, pettyCash.text, note.text)
                    Spinner {
                        anchors.centerIn: parent
                        visible: screen.controller.busy
                        size: 20
                        color: "#FFFFFF"
                    }
                }
            }
        }
    }
}
