import QtQuick
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails
import Brelvo.Orders

// "Shipping Label" of a delivery order: one control that asks the back
// office for the label and opens it.
OrderInfoCard {
    id: labelCard
    required property OrderCourierCard courier
    objectName: "shippingLabelCard"
    title: "Shipping Label"
    icon: "\u{1F3F7}"

    OrderCourierButton {
        objectName: "printShippingLabel"
        text: labelCard.courier.card.labelText ?? "Print Shipping Label"
        busy: labelCard.courier.labelLoading
        enabled: !labelCard.courier.labelLoading
        onClicked: labelCard.courier.printLabel()
    }
}
