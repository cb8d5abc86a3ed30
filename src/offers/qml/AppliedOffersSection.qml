pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Offers
import "OfferGlyphs.js" as Glyphs

// The offers applied to the cart, in the order of application, each with
// its Remove Offer button; no room at all while none is applied.
ColumnLayout {
    id: section
    required property OffersPanelController controller

    objectName: "appliedOffersSection"
    visible: appliedRows.count > 0
    spacing: 10

    // Kept by offer: the re-analysis after each cart change hands the
    // cards over again and remakes only those that changed.
    KeyedRowsModel {
        id: appliedRows
        rows: section.controller.appliedCards
    }

    OffersSectionHeader {
        objectName: "appliedOffersHeader"
        title: "Applied Offers (" + appliedRows.count + ")"
        glyph: Glyphs.applied
        tone: "#43A047"
    }
    Repeater {
        model: appliedRows
        delegate: OfferCard {
            required property var row
            Layout.fillWidth: true
            offer: row
            onRemoveRequested: (id) => section.controller.removeOffer(id)
        }
    }
}
