import QtQuick
import QtQuick.Controls
import Brelvo.Delivery

// The cloud-kitchen settings page: its card, the pairing dialog and the
// question before disconnecting.
Item {
    id: screen
    required property CloudKitchenCardController controller

    Flickable {
        anchors.fill: parent
        contentHeight: card.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar { }
        CloudKitchenSettingsCard {
            id: card
            objectName: "cloudKitchenCard"
            x: 24
            y: 24
            width: screen.width - 48
            controller: screen.controller
            onPairRequested: screen.controller.openPairing()
            onUnpairRequested: unpairQuestion.ask("Disconnect Cloud Kitchen orders?",
                "This POS will stop receiving orders for the other brands. You can connect again with a pairing code.",
                "Keep", "Disconnect", "#B00020", false, function() { screen.controller.disconnectDevice() })
        }
    }
    CloudKitchenPairDialog {
        anchors.fill: parent
        controller: screen.controller
    }
    DeliveryQuestionDialog {
        id: unpairQuestion
        anchors.fill: parent
    }
}
