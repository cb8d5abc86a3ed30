import QtQuick
import Brelvo.CartPanel

// The manager-approval flow's reason dialog; the code dialog follows it.
Item {
    id: dialogs
    required property ApprovalFlow flow

    ApprovalReasonDialog {
        flow: dialogs.flow
    }
}
