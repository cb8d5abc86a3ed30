import QtQuick
import Brelvo.Orders
import Brelvo.Delivery

// The desk's weight confirmation and cancel question over another screen
// that shows its courier controls.
Item {
    id: overlay
    required property DeliveryCourierDesk desk
    anchors.fill: parent

    DeliveryWeightModal {
        objectName: "weightModal"
        anchors.fill: parent
        controller: overlay.desk.controller
        question: question
    }
    DeliveryQuestionDialog {
        id: question
        objectName: "courierQuestion"
        anchors.fill: parent
    }
    Connections {
        target: overlay.desk
        function onCancelAsked() {
            const desk = overlay.desk
            question.askCancelBooking(function() { desk.confirmCancel() })
        }
    }
}
