pragma ComponentBehavior: Bound

import QtQuick
import Brelvo.Shell

// What every popup, dialog, menu, combo list, drawer and sheet stands on,
// set as its background: plain rectangles, which every scene graph draws.
// The style's own popup backgrounds are a layer under an elevation shader
// that the software scene graph (a PC without a graphics processor) does
// not run, so there they drew nothing; the edge line stands in for the
// shadow. A sheet on a window edge names it ("bottom", "left", "right"):
// its corners on that edge are square. A combo list takes a small radius,
// as its highlighted row is square.
Rectangle {
    id: frame
    property string edge: ""

    radius: 12
    color: TC.card
    border.width: 1
    border.color: TC.border

    // Squares the corners on the edge: a band of the frame's colour over
    // them, with the edge line carried on along its two sides.
    Rectangle {
        id: band
        readonly property bool across: frame.edge === "bottom"
        visible: frame.edge !== "" && frame.radius > 0
        x: frame.edge === "right" ? frame.width - width : 0
        y: across ? frame.height - height : 0
        width: across ? frame.width : frame.radius
        height: across ? frame.radius : frame.height
        color: frame.color
        Repeater {
            model: 2
            Rectangle {
                required property int index
                x: band.across ? index * (band.width - width) : 0
                y: band.across ? 0 : index * (band.height - height)
                width: band.across ? frame.border.width : band.width
                height: band.across ? band.height : frame.border.width
                color: frame.border.color
            }
        }
    }
}
