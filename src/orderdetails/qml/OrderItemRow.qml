pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell

// One line: quantity box, what was sold and how, and the line amount with
// its taxes.
Item {
    id: itemRow
    property var row: ({})
    readonly property var badge: itemRow.row.badge
    readonly property bool badged: itemRow.badge !== undefined && itemRow.badge.kind !== undefined
                                   && itemRow.badge.kind !== ""
    implicitWidth: 400
    implicitHeight: Math.max(30, middle.implicitHeight, priceColumn.implicitHeight)

    Rectangle {
        width: 70
        height: 30
        radius: 8
        color: Qt.rgba(1, 0.435, 0, 0.1)
        Text {
            objectName: "quantity"
            anchors.centerIn: parent
            width: parent.width - 6
            text: itemRow.row.quantity
            color: "#FF6F00"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
    }

    Column {
        id: middle
        x: 82
        width: itemRow.width - 82 - 102
        spacing: 4
        Text {
            objectName: "name"
            width: parent.width
            text: itemRow.row.name
            color: TC.text1
            font.pixelSize: 15
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Repeater {
            model: itemRow.row.notes
            delegate: Text {
                required property var modelData
                objectName: "platformNote"
                width: middle.width
                text: modelData.text
                color: modelData.kind === "offer" ? "#FF6F00" : TC.text2
                font.pixelSize: 12
                font.weight: modelData.kind === "offer" ? Font.DemiBold : Font.Normal
                elide: Text.ElideRight
            }
        }
        SpiceLevelIndicator {
            visible: itemRow.row.spiceLevel > 0
            level: itemRow.row.spiceLevel
            size: 11
        }
        Repeater {
            model: itemRow.row.details
            delegate: ItemDetailLine {
                required property var modelData
                objectName: "detail"
                width: middle.width
                label: modelData.label
                price: modelData.price
            }
        }
        ItemDetailLine {
            objectName: "weight"
            visible: itemRow.row.weight !== ""
            width: middle.width
            label: itemRow.row.weight
        }
        Text {
                objectName: "note"
                visible: itemRow.row.note !== ""
                width: middle.width
                text: itemRow.row.note
                color: TC.text2
                font.pixelSize: 12
                font.italic: true
                wrapMode: Text.Wrap
                maximumLineCount: itemRow.row.noteUnlimited ? 1000 : 6
                elide: Text.ElideRight
        }
        Row {
                objectName: "offerBadge"
                visible: itemRow.badged
                spacing: 6
                Rectangle {
                    readonly property color tone: itemRow.badged && itemRow.badge.kind === "free" ? "#FF6F00" : "#FB8C00"
                    implicitWidth: badgeText.implicitWidth + 12
                    implicitHeight: badgeText.implicitHeight + 6
                    radius: 6
                    color: Qt.rgba(tone.r, tone.g, tone.b, 0.1)
                    border.color: tone
                    Text {
                        id: badgeText
                        objectName: "badgeText"
                        anchors.centerIn: parent
                        text: itemRow.badged ? itemRow.badge.text : ""
                        color: parent.tone
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
                Text {
                    objectName: "offerApplied"
                    visible: itemRow.badged && itemRow.badge.offerApplied === true
                    anchors.verticalCenter: parent.verticalCenter
                    text: "- Offer Applied"
                    color: "#FF6F00"
                    font.pixelSize: 11
                    font.bold: true
                }
        }
        ItemTag {
            objectName: "compTag"
            visible: itemRow.row.comp !== ""
            text: itemRow.row.comp
            tone: "#E53935"
        }
        ItemTag {
            objectName: "openItemTag"
            visible: itemRow.row.openItem === true
            text: "OPEN ITEM"
            tone: "#1E88E5"
        }
    }

    Column {
        id: priceColumn
        x: itemRow.width - 90
        width: 90
        spacing: 2
        Text {
            objectName: "amount"
            width: parent.width
            text: itemRow.row.amount
            color: TC.text1
            font.pixelSize: 14
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
        }
        Text {
                objectName: "tax"
                visible: itemRow.row.tax !== ""
                width: parent.width
                text: itemRow.row.tax
                color: TC.text2
                font.pixelSize: 11
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
        }
    }

    component ItemDetailLine: Item {
        id: detail
        property string label
        property string price
        implicitHeight: labelText.implicitHeight
        Rectangle {
            y: (detail.height - height) / 2
            width: 4
            height: 4
            radius: 2
            color: "#9E9E9E"
        }
        Text {
            id: labelText
            objectName: "label"
            x: 10
            width: detail.width - 10 - (detail.price !== "" ? priceText.implicitWidth + 8 : 0)
            text: detail.label
            color: TC.text2
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        Text {
            id: priceText
            objectName: "price"
            visible: detail.price !== ""
            anchors.right: parent.right
            text: detail.price
            color: TC.text2
            font.pixelSize: 12
        }
    }

    component ItemTag: Rectangle {
        id: tag
        property string text
        property color tone
        implicitWidth: tagText.implicitWidth + 12
        implicitHeight: tagText.implicitHeight + 6
        radius: 6
        color: Qt.rgba(tag.tone.r, tag.tone.g, tag.tone.b, 0.1)
        border.color: tag.tone
        Text {
            id: tagText
            anchors.centerIn: parent
            text: tag.text
            color: tag.tone
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }
}
