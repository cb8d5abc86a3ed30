import QtQuick
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails
import Brelvo.Orders as Orders

// "Shipping Label" of a delivery order: one control that asks the back
// office for the label and opens it.
OrderInfoCard {
    id: labelCard
    required property OrderCourierCard courier
    objectName: "shippingLabelCard"
    title: "Shipping Label"
    icon: "\u{1F3F7}"

    Orders.OrderCourierButton {
        objectName: "printShippingLabel"
        text: labelCard.courier.labelText
        busy: labelCard.courier.labelLoading
        enabled: !labelCard.courier.labelLoading
        onClicked: labelCard.courier.printLabel()
    }
}
