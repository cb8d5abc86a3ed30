pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.CartPanel

// The cart column as the terminal assembles it: each slot is drawn by the
// screen that owns it; their controllers arrive by name in slotControllers.
CartPanel {
    id: appCart
    property var slotControllers: ({})

    orderTypeSelector: Component {
        CartOrderTypeSlot {
            controllers: appCart.slotControllers
        }
    }
    footerContent: Component {
        CartActionSlot {
            controllers: appCart.slotControllers
        }
    }
}
