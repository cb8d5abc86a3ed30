import QtQuick
import Brelvo.CartPanel

// The manager-approval flow's two dialogs: the reason, then the password.
Item {
    id: dialogs
    required property ApprovalFlow flow

    ApprovalReasonDialog {
        flow: dialogs.flow
    }
    OtpDialog {
        prompt: dialogs.flow.otp
    }
}
