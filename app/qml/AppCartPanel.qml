import QtQuick
import Brelvo.CartPanel
import Brelvo.Offers

// The cart column as the terminal assembles it: each slot is drawn by the
// screen that owns it; their controllers arrive by name in slotControllers.
// Not a bound component file: CartPanel's loaders create the slots.
CartPanel {
    id: appCart
    property var slotControllers: ({})

    customerSelector: Component {
        CartCustomerSlot {
            controllers: appCart.slotControllers // qmllint disable unqualified
        }
    }
    orderTypeSelector: Component {
        CartOrderTypeSlot {
            controllers: appCart.slotControllers // qmllint disable unqualified
        }
    }
    footerContent: Component {
        CartActionSlot {
            controllers: appCart.slotControllers // qmllint disable unqualified
        }
    }

    // The Offers button's panel, made afresh at each opening.
    Loader {
        id: offersLoader
        active: false
        sourceComponent: OffersPanel {
            controller: appCart.slotControllers.offersPanel // qmllint disable unqualified
            onClosed: offersLoader.active = false // qmllint disable unqualified
        }
        onLoaded: (item as OffersPanel).open()
    }
    Connections {
        target: appCart.controller
        function onOffersPanelRequested() {
            if (appCart.slotControllers.offersPanel)
                offersLoader.active = true
        }
    }
}
