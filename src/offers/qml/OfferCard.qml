pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import "OfferGlyphs.js" as Glyphs

// One offer in one of three modes (available, best, applied), drawn from
// the map the panel's controller builds. The button hands its press to
// whoever placed the card; without a receiver it stays disabled.
Rectangle {
    id: card
    required property var offer
    property bool hasAction: true
    signal applyRequested(var offerId)
    signal removeRequested(var offerId)

    readonly property bool applied: card.offer.applied
    readonly property bool best: card.offer.best
    readonly property color main: card.offer.mainColor

    objectName: "offerCard"
    implicitHeight: body.implicitHeight + 24
    radius: 12
    color: TC.card
    border.width: card.applied || card.best ? 2 : 1
    border.color: card.applied ? "#81C784" : (card.best ? Qt.rgba(1, 0.435, 0, 0.5) : TC.border)

    ColumnLayout {
        id: body
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 40
                implicitHeight: 40
                radius: 10
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: card.offer.headerFrom }
                    GradientStop { position: 1; color: card.offer.headerTo }
                }
                Label {
                    anchors.centerIn: parent
                    text: card.applied ? Glyphs.applied : (card.best ? Glyphs.best : Glyphs.forCard(card.offer.type))
                    color: "#FFFFFF"
                    font.pixelSize: 18
                    font.bold: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Label {
                        objectName: "offerCardName"
                        Layout.fillWidth: true
                        text: card.offer.name
                        font.pixelSize: 15
                        font.bold: true
                        color: TC.text1
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        objectName: "offerCardBadge"
                        Layout.alignment: Qt.AlignVCenter
                        visible: card.offer.badge !== ""
                        implicitWidth: badgeText.implicitWidth + 14
                        implicitHeight: 20
                        radius: 10
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: card.best ? "#FF6F00" : "#66BB6A" }
                            GradientStop { position: 1; color: card.best ? "#FF8F00" : "#43A047" }
                        }
                        Label {
                            id: badgeText
                            objectName: "offerCardBadgeText"
                            anchors.centerIn: parent
                            text: (card.best ? Glyphs.best : Glyphs.applied) + " " + card.offer.badge
                            color: "#FFFFFF"
                            font.pixelSize: 10
                            font.bold: true
                        }
                    }
                }
                Rectangle {
                    objectName: "offerCardTagLine"
                    visible: card.offer.displayText !== ""
                    Layout.maximumWidth: parent.width
                    implicitWidth: tagText.implicitWidth + 12
                    implicitHeight: tagText.implicitHeight + 6
                    radius: 6
                    color: Qt.rgba(card.main.r, card.main.g, card.main.b, 0.1)
                    Label {
                        id: tagText
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.Layout.maximumWidth - 12)
                        text: card.offer.displayText
                        color: card.main
                        font.pixelSize: 11
                        font.bold: true
                        elide: Text.ElideRight
                    }
                }
            }
        }

        // The details: free items, or the money rows and the message.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: details.implicitHeight + 16
            radius: 8
            color: TC.chip

            ColumnLayout {
                id: details
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 6

                DetailRow {
                    visible: card.offer.freeItemsMode
                    label: "You Get"
                    value: card.offer.youGet
                    tone: "#FB8C00"
                }
                Repeater {
                    model: card.offer.freeItemsMode ? card.offer.freeLines : []
                    delegate: RowLayout {
                        id: freeLine
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Rectangle {
                            implicitWidth: 6
                            implicitHeight: 6
                            radius: 3
                            color: "#FB8C00"
                        }
                        Label {
                            objectName: "offerCardFreeLine"
                            Layout.fillWidth: true
                            text: freeLine.modelData
                            font.pixelSize: 13
                            color: TC.text1
                            elide: Text.ElideRight
                        }
                        Label {
                            text: "Free"
                            font.pixelSize: 13
                            font.bold: true
                            color: "#43A047"
                        }
                    }
                }
                Repeater {
                    model: card.offer.rows
                    delegate: DetailRow {
                        required property var modelData
                        label: modelData.label
                        value: modelData.value
                        tone: modelData.color
                    }
                }
                Rectangle {
                    objectName: "offerCardMessage"
                    visible: card.offer.showMessage
                    Layout.fillWidth: true
                    implicitHeight: messageText.implicitHeight + 12
                    radius: 6
                    color: "#E3F2FD"
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 6
                        spacing: 6
                        Label {
                            Layout.alignment: Qt.AlignTop
                            text: Glyphs.info
                            color: "#1E88E5"
                            font.pixelSize: 13
                        }
                        Label {
                            id: messageText
                            Layout.fillWidth: true
                            text: card.offer.userMessage
                            color: "#64B5F6"
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }

        Button {
            objectName: "offerCardAction"
            Layout.fillWidth: true
            implicitHeight: 40
            enabled: card.hasAction
            text: card.offer.actionText
            contentItem: Label {
                text: (card.applied ? Glyphs.close : Glyphs.applied) + "  " + card.offer.actionText
                color: card.applied ? "#E53935" : "#FFFFFF"
                font.pixelSize: 13
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 8
                opacity: card.hasAction ? 1 : 0.5
                color: card.applied ? "transparent" : card.main
                border.width: card.applied ? 1 : 0
                border.color: "#E53935"
            }
            onClicked: card.applied ? card.removeRequested(card.offer.id) : card.applyRequested(card.offer.id)
        }
    }

    component DetailRow: RowLayout {
        id: row
        property string label
        property string value
        property color tone
        Layout.fillWidth: true
        spacing: 8
        Rectangle {
            implicitWidth: 24
            implicitHeight: 24
            radius: 6
            color: Qt.rgba(row.tone.r, row.tone.g, row.tone.b, 0.1)
            Label {
                anchors.centerIn: parent
                text: Glyphs.forRow(row.label)
                color: row.tone
                font.pixelSize: 12
            }
        }
        Label {
            objectName: "offerCardRowLabel"
            Layout.fillWidth: true
            text: row.label
            color: TC.text2
            font.pixelSize: 13
        }
        Label {
            objectName: "offerCardRowValue"
            text: row.value
            color: TC.text1
            font.pixelSize: 13
            font.bold: true
        }
    }
}
