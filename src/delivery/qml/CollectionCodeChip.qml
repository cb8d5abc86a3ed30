import QtQuick

// The code the rider gives at pick-up; nothing without one.
RelayChip {
    property string code

    objectName: "collectionCodeChip"
    text: code === "" ? "" : "Collection: " + code
    glyph: "\uD83D\uDD11"
    tint: "#00897B"
}
