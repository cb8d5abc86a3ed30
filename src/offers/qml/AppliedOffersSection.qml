pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Offers
import "OfferGlyphs.js" as Glyphs

// The offers applied to the cart, in the order of application, each with
// its Remove Offer button; no room at all while none is applied.
ColumnLayout {
    id: section
    required property OffersPanelController controller

    objectName: "appliedOffersSection"
    visible: section.controller.appliedCards.length > 0
    spacing: 10

    OffersSectionHeader {
        objectName: "appliedOffersHeader"
        title: "Applied Offers (" + section.controller.appliedCards.length + ")"
        glyph: Glyphs.applied
        tone: "#43A047"
    }
    Repeater {
        model: section.controller.appliedCards
        delegate: OfferCard {
            required property var modelData
            Layout.fillWidth: true
            offer: modelData
            onRemoveRequested: (id) => section.controller.removeOffer(id)
        }
    }
}
