import QtQuick
import Brelvo.PreOrders

// The code dialog of the approval under way, over any screen. Each dialog
// gets its own popup, made and dropped with it.
Item {
    Repeater {
        model: ApprovalCodeHost.dialog ? [ApprovalCodeHost.dialog] : []
        delegate: Item {
            id: slot
            required property OtpVerificationDialog modelData
            OtpCodeDialog {
                code: slot.modelData
            }
        }
    }
}
