import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Shell
import Brelvo.Tables

// One dining table as a tile: name, capacity and state, the running order,
// a seated guest or the merge group, in the state colours. Holds no state:
// everything comes from the table record and the flags.
Item {
    id: card
    // The dining table's JSON form.
    property var table: ({})
    property bool isMergeLead: false
    property bool isSwapSource: false
    property bool isTargetSelected: false
    // Salon outlets: a chair, no capacity.
    property bool salon: false
    // The actions the parent offers.
    property bool showOptions: false
    property bool showPrintBill: false
    property bool showMarkPaid: false

    // Set while this card's table is being dragged: a release ends the drag, not a tap.
    property bool dragging: false

    signal tapped()
    // The press under a drag: began, moved (in the card's coordinates), ended.
    signal pressBegan()
    signal pointerMoved(real x, real y)
    signal pressEnded()
    signal optionsRequested()
    signal printBillRequested()
    signal markPaidRequested()

    readonly property var view: TableCards.describe(card.table, {
        "isMergeLead": card.isMergeLead,
        "isSwapSource": card.isSwapSource,
        "isTargetSelected": card.isTargetSelected
    })
    readonly property bool showsOrder: card.view.lowerBox === "order"
    readonly property bool hasActions: card.showsOrder && (card.showPrintBill || card.showMarkPaid)

    implicitWidth: 200
    implicitHeight: 170

    Rectangle {
        id: frame
        objectName: "tableCardFrame"
        anchors.fill: parent
        radius: 12
        // The rules' grounds are tints for a light floor; in dark the same
        // tint shows faintly over the card.
        color: !card.view.background ? TC.card : TC.isDark
            ? Qt.tint(TC.card, Qt.rgba(card.view.background.r, card.view.background.g, card.view.background.b, 0.12))
            : card.view.background
        border.color: card.view.border || TC.border
        border.width: card.view.borderWidth || 1

        MouseArea {
            id: cardMouse
            property bool endedDrag: false
            objectName: "tableCardMouse"
            anchors.fill: parent
            onPressed: {
                cardMouse.endedDrag = false
                card.pressBegan()
            }
            onPositionChanged: function(mouse) {
                const point = cardMouse.mapToItem(card, mouse.x, mouse.y)
                card.pointerMoved(point.x, point.y)
            }
            onReleased: {
                cardMouse.endedDrag = card.dragging
                card.pressEnded()
            }
            onCanceled: card.pressEnded()
            onClicked: if (!cardMouse.endedDrag) card.tapped()
        }

        Column {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 4

            // Header: icon, name, then the merge badge or the status dot.
            Row {
                id: header
                width: parent.width
                height: 26
                spacing: 6
                Label {
                    id: tableIcon
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.salon ? "\u2441" : "\u25A6"
                    color: card.view.iconColor || "#43A047"
                    font.pixelSize: 18
                }
                Label {
                    objectName: "tableName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - tableIcon.width - trailing.width - header.spacing * 2
                        - (card.showOptions ? 30 : 0)
                    text: card.view.name || ""
                    color: TC.text1
                    font.pixelSize: 15
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item {
                    id: trailing
                    anchors.verticalCenter: parent.verticalCenter
                    width: card.view.merged ? badge.width : (card.view.statusDot ? 22 : 0)
                    height: 22
                    Rectangle {
                        id: badge
                        objectName: "mergeBadge"
                        visible: card.view.merged === true
                        anchors.verticalCenter: parent.verticalCenter
                        width: badgeText.implicitWidth + 12
                        height: 20
                        radius: 10
                        color: card.view.groupFill || "transparent"
                        border.color: card.view.groupBorder || "transparent"
                        Label {
                            id: badgeText
                            anchors.centerIn: parent
                            text: card.view.badgeText || ""
                            color: card.view.groupColor || "black"
                            font.pixelSize: 10
                            font.bold: true
                        }
                    }
                    Rectangle {
                        objectName: "statusDot"
                        visible: !card.view.merged && !!card.view.statusDot
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        radius: 11
                        color: card.view.dotFill || "transparent"
                        Label {
                            anchors.centerIn: parent
                            text: card.view.statusDot === "Unpaid" ? "$"
                                : (card.view.statusDot === "Long Occupied" ? "!" : "\u25CF")
                            color: card.view.dotIcon || "black"
                            font.pixelSize: 12
                            font.bold: true
                        }
                        ToolTip.text: card.view.statusDot || ""
                        ToolTip.visible: dotHover.hovered
                        HoverHandler { id: dotHover }
                    }
                }
            }

            // Capacity; salons have none.
            Label {
                objectName: "capacity"
                visible: !card.salon
                text: "\u263A " + (card.view.capacity || 0)
                color: TC.text2
                font.pixelSize: 12
            }
        }

        // The lower box sits at the bottom of the card.
        Rectangle {
            id: lowerBox
            objectName: "lowerBox_" + (card.view.lowerBox || "")
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            height: card.showsOrder ? orderLines.implicitHeight + 12 + (card.hasActions ? 30 : 0)
                : (card.view.lowerBox === "guest" ? guestLabel.implicitHeight + 14 : 34)
            radius: 8
            color: card.showsOrder ? card.view.orderFill
                : card.view.lowerBox === "guest" ? "#E0F2F1"
                : card.view.lowerBox === "merged" ? card.view.mergedFill : "#E8F5E9"
            border.color: card.showsOrder ? "transparent"
                : card.view.lowerBox === "guest" ? "#80CBC4"
                : card.view.lowerBox === "merged" ? card.view.mergedBorder : "#C8E6C9"

            Column {
                id: orderLines
                visible: card.showsOrder
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 6
                spacing: 2
                Item {
                    width: parent.width
                    height: 18
                    Label {
                        objectName: "orderNumber"
                        anchors.left: parent.left
                        text: "\u2630 " + (card.view.orderNo || "")
                        color: card.view.orderLine || "#FF6F00"
                        font.pixelSize: 12
                        font.bold: true
                    }
                    Label {
                        objectName: "orderTotal"
                        anchors.right: parent.right
                        text: card.view.total || ""
                        color: card.view.orderLine || "#FF6F00"
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
                Label {
                    objectName: "sinceText"
                    width: parent.width
                    text: "\u25F7 " + (card.view.since || "")
                    color: card.view.longOccupied ? "#EF5350" : TC.text2
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    objectName: "servedBy"
                    visible: !!card.view.server
                    width: parent.width
                    text: "\u263A " + (card.view.server || "")
                    color: card.view.longOccupied ? "#EF5350" : TC.text2
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }

            Label {
                id: guestLabel
                objectName: "guestText"
                visible: card.view.lowerBox === "guest"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 7
                text: "\u263A " + (card.view.guestText || "")
                color: "#00695C"
                font.pixelSize: 12
                font.bold: true
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            Label {
                objectName: "mergedText"
                visible: card.view.lowerBox === "merged"
                anchors.centerIn: parent
                width: parent.width - 12
                horizontalAlignment: Text.AlignHCenter
                text: "\u29C9 " + (card.view.mergedText || "")
                color: card.view.groupColor || "black"
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Label {
                objectName: "availableText"
                visible: card.view.lowerBox === "available"
                anchors.centerIn: parent
                text: "<font color='#43A047'>\u2714</font> Available"
                textFormat: Text.StyledText
                color: "#388E3C"
                font.pixelSize: 12
                font.bold: true
            }
        }
    }

    // Overlay buttons over the card's corners.
    ToolButton {
        objectName: "optionsButton"
        visible: card.showOptions
        anchors.top: parent.top
        anchors.right: parent.right
        width: 36
        height: 36
        text: "\u22EE"
        font.pixelSize: 18
        Material.foreground: TC.text2
        ToolTip.text: "Options"
        ToolTip.visible: hovered
        onClicked: card.optionsRequested()
    }
    TableCardActionButton {
        objectName: "markPaidButton"
        visible: card.showsOrder && card.showMarkPaid
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 14
        glyph: "\u2714"
        glyphColor: "#43A047"
        tip: "Mark as paid"
        onClicked: card.markPaidRequested()
    }
    TableCardActionButton {
        objectName: "printBillButton"
        visible: card.showsOrder && card.showPrintBill
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 14
        glyph: "\u2399"
        glyphColor: "#FF6F00"
        tip: "Print bill"
        onClicked: card.printBillRequested()
    }
}
