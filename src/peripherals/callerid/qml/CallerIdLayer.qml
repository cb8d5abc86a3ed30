import QtQuick
import Brelvo.CallerId

// The caller ID dialogs over the application root: the incoming call, the
// missed calls and the hold question (the root adds the add-customer form
// for a caller, on the service's addCustomerRequested).
Item {
    id: layer
    required property CallerIdService service

    IncomingCallDialog {
        service: layer.service
    }
    HoldOrderQuestion {
        id: holdQuestion
        service: layer.service
    }
    Component {
        id: missedComponent
        MissedCallsDialog {
            id: missedDialog
            onClosed: missedDialog.destroy()
        }
    }

    Connections {
        target: layer.service
        function onMissedCallsRequested() {
            missedComponent.createObject(layer, { service: layer.service, visible: true })
        }
        function onHoldQuestionRequested(text) {
            holdQuestion.text = text
            holdQuestion.answered = false
            holdQuestion.open()
        }
    }
}
