import QtQuick
import QtQuick.Controls
import Brelvo.CallerId

// The caller ID settings page: its card alone, until the POS settings page
// lists it.
Item {
    id: screen
    required property CallerIdCardController controller

    Flickable {
        anchors.fill: parent
        contentHeight: card.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar { }
        CallerIdSettingsCard {
            id: card
            x: 24
            y: 24
            width: screen.width - 48
            controller: screen.controller
        }
    }
}
