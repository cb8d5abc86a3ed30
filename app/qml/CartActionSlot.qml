import QtQuick
import Brelvo.CartPanel

// The cart panel's footer: the action area, once its controller is wired.
Item {
    id: slot
    property var controllers: ({})
    readonly property CartActionsController actions: slot.controllers.cartActions ?? null

    implicitHeight: area.active ? area.implicitHeight : 0

    Loader {
        id: area
        anchors.left: parent.left
        anchors.right: parent.right
        active: slot.actions !== null
        sourceComponent: CartActionArea {
            controller: slot.actions // qmllint disable unqualified
        }
    }
}
