pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Menu
import Brelvo.Shell

// One product's tile: name, price for the current order type, spice, the
// service duration, the stock badge and the cart controls. Everything it
// shows comes from the controller's card view, read once per rebuild.
Rectangle {
    id: card
    required property SellingScreenController controller
    required property ProductListModel products
    required property int index
    required property string name
    property bool showImage: true
    readonly property var view: controller.cardAt(products, index, controller.cardVersion)
    readonly property bool outOfStock: view.outOfStock === true
    readonly property bool unavailable: view.unavailable === true
    readonly property bool pictureLayout: showImage && view.hasImage === true
    readonly property bool busy: controller.quickBillBusy.indexOf(view.id) >= 0
    // The compact layout shows an out-of-stock block instead of the controls.
    readonly property bool outBlock: outOfStock && !pictureLayout

    objectName: "productCard"
    radius: 10
    color: TC.card
    border.color: TC.border
    opacity: unavailable ? 0.55 : 1
    clip: true

    MouseArea {
        anchors.fill: parent
        onClicked: {
            if (!card.outOfStock && !card.unavailable)
                card.controller.tapAt(card.products, card.index)
        }
        onPressAndHold: card.controller.longPressAt(card.products, card.index)
    }

    Rectangle {
        id: picture
        visible: card.pictureLayout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        // Not on `visible`: that follows the page, which the route stack hides
        // and shows while the tiles lay out again.
        height: card.pictureLayout ? width * 0.75 : 0
        color: "#E0E0E0"
        radius: card.radius
        Image {
            id: image
            anchors.fill: parent
            // Through the capped picture cache, decoded at about the tile's size.
            readonly property string thumbSource: Pictures.source(card.view.thumb ?? "")
            source: card.pictureLayout ? Pictures.source(card.view.picture) : ""
            sourceSize.width: 480
            sourceSize.height: 360
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            onStatusChanged: {
                if (status !== Image.Error)
                    return
                if (String(source) !== thumbSource)
                    source = thumbSource
                else
                    card.controller.pictureFailed(card.view.thumb, "picture could not be loaded")
            }
        }
        Text {
            anchors.centerIn: parent
            visible: image.status === Image.Error
            text: "\u{1F37D}"
            font.pixelSize: 28
        }
        Rectangle {
            anchors.fill: parent
            visible: card.outOfStock
            color: "#66000000"
            Text {
                anchors.centerIn: parent
                text: "Out of Stock"
                color: "white"
                font.bold: true
            }
        }
    }

    Column {
        id: info
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: picture.bottom
        anchors.margins: 8
        spacing: 4
        Text {
            objectName: "cardName"
            width: parent.width
            text: card.name
            color: TC.text1
            font.pixelSize: 13
            font.bold: true
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
        }
        Flow {
            width: parent.width
            spacing: 4
            Text {
                objectName: "cardPrice"
                text: card.view.priceText ?? ""
                color: card.view.priceMuted ? "#9E9E9E" : "#E65100"
                font.pixelSize: 13
                font.bold: !card.view.priceMuted
            }
            SpiceLevelIndicator {
                level: card.view.spiceLevel ?? 0
                size: 11
            }
        }
        Text {
            objectName: "cardDuration"
            visible: text.length > 0
            text: card.view.durationText ? "\u{1F552} " + card.view.durationText : ""
            color: TC.text2
            font.pixelSize: 11
        }
        Text {
            objectName: "cardStock"
            visible: text.length > 0 && !card.outBlock
            text: card.view.stockText ?? ""
            color: card.view.stockTone === "out" ? "#D32F2F"
                 : card.view.stockTone === "low" ? "#EF6C00" : "#2E7D32"
            font.pixelSize: 11
            font.bold: true
        }
    }

    Item {
        id: controls
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        height: 32

        Rectangle {
            objectName: "cardOutOfStock"
            anchors.fill: parent
            visible: card.outBlock
            radius: 6
            color: "#FFEBEE"
            Text {
                anchors.centerIn: parent
                text: "\u26A0 Out of Stock"
                color: "#D32F2F"
                font.pixelSize: 12
                font.bold: true
            }
        }

        Row {
            objectName: "quantityControls"
            anchors.fill: parent
            visible: !card.outBlock && card.view.quantity > 0
            Rectangle {
                width: 32; height: 32; radius: 6; color: "#FF6F00"
                Text { anchors.centerIn: parent; text: "\u2212"; color: "white"; font.bold: true }
                MouseArea { anchors.fill: parent; onClicked: card.controller.removeOneAt(card.products, card.index) }
            }
            Text {
                objectName: "cardQuantity"
                width: parent.width - 64
                height: 32
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: card.view.quantityText ?? ""
                color: TC.text1
                font.bold: true
            }
            Rectangle {
                width: 32; height: 32; radius: 6; color: "#FF6F00"
                Text { anchors.centerIn: parent; text: "+"; color: "white"; font.bold: true }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (!card.outOfStock && !card.unavailable)
                            card.controller.tapAt(card.products, card.index)
                    }
                }
            }
        }

        Rectangle {
            objectName: "unavailableBadge"
            anchors.fill: parent
            visible: !card.outBlock && !(card.view.quantity > 0) && card.unavailable
            radius: 6
            color: "#EEEEEE"
            Text { anchors.centerIn: parent; text: "Unavailable"; color: "#757575"; font.pixelSize: 12 }
        }

        Row {
            anchors.fill: parent
            spacing: 4
            visible: !card.outBlock && !(card.view.quantity > 0) && !card.unavailable
            readonly property bool withQuickBill: card.view.quickBill === true && !card.outOfStock
            Rectangle {
                objectName: "addButton"
                width: parent.withQuickBill ? (parent.width - 4) * 3 / 5 : parent.width
                height: 32
                radius: 6
                color: "#FFF3E0"
                border.color: "#FF6F00"
                Text {
                    anchors.centerIn: parent
                    text: card.view.dialogFollows ? "ADD \u25BE" : "ADD"
                    color: "#E65100"
                    font.bold: true
                    font.pixelSize: 12
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (!card.outOfStock)
                            card.controller.tapAt(card.products, card.index)
                    }
                }
            }
            Rectangle {
                objectName: "quickBillButton"
                visible: parent.withQuickBill
                width: (parent.width - 4) * 2 / 5
                height: 32
                radius: 6
                color: card.busy ? "#81C784" : "#2E7D32"
                Spinner {
                    anchors.centerIn: parent
                    visible: card.busy
                    size: 14
                }
                Text {
                    anchors.centerIn: parent
                    visible: !card.busy
                    text: "\u26A1 Bill"
                    color: "white"
                    font.bold: true
                    font.pixelSize: 12
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !card.busy
                    onClicked: card.controller.quickBillAt(card.products, card.index)
                }
            }
        }
    }
}
