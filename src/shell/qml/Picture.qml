import QtQuick
import Brelvo.Shell

// A picture at an address (network, file or resource), through the capped
// picture cache and decoded at the size it is shown: decoded whole, a 12 MP
// photo holds 48 MB for a 60 px row. Asked for only once the item has its
// size, so nothing is decoded whole while it is laid out.
Image {
    id: picture
    property string address

    source: width > 0 && height > 0 ? Pictures.source(address, fillMode === Image.PreserveAspectFit) : ""
    sourceSize.width: Math.ceil(width)
    sourceSize.height: Math.ceil(height)
    asynchronous: true
}
