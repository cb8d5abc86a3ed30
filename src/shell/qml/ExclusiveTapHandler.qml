import QtQuick

// A TapHandler that takes the press for itself. The default policy only
// watches the press (a passive grab), and then the same tap also reaches
// every TapHandler under the item, even under a popup, modal or not. What
// a popup (or a list over the screen) shows is tapped through this.
TapHandler {
    gesturePolicy: TapHandler.ReleaseWithinBounds
}
