pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Offers
import "OfferGlyphs.js" as Glyphs

// Every promotion of the current cart, read live from the offers
// controller: the coupon entry, the applied offers, the best offer, the
// other offers by type, recommendations and the applied types. A dialog
// along the right edge, 35 % of the window, over a 30 % black barrier.
Popup {
    id: panel
    required property OffersPanelController controller

    parent: Overlay.overlay
    modal: true
    padding: 0
    width: (parent ? parent.width : 1280) * 0.35
    height: parent ? parent.height : 800
    x: parent ? parent.width - width : 0
    y: 0
    Overlay.modal: Rectangle { color: "#4D000000" }
    background: PopupFrame {
        radius: 16
        color: TC.chip
        edge: "right" // the panel stands on the window's right edge
    }

    ColumnLayout {
        objectName: "offersPanel"
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 16
            spacing: 10
            Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 10
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#FF6F00" }
                    GradientStop { position: 1; color: "#FF8F00" }
                }
                Label {
                    anchors.centerIn: parent
                    text: Glyphs.forType("percentage")
                    color: "#FFFFFF"
                    font.pixelSize: 18
                    font.bold: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "offersPanelTitle"
                    Layout.fillWidth: true
                    text: "Offers & Coupons"
                    font.pixelSize: 18
                    font.bold: true
                    color: TC.text1
                }
                Label {
                    objectName: "offersStatusText"
                    Layout.fillWidth: true
                    text: panel.controller.statusText
                    font.pixelSize: 12
                    color: TC.text2
                }
            }
            ToolButton {
                objectName: "offersPanelClose"
                implicitWidth: 36
                implicitHeight: 36
                text: Glyphs.close
                onClicked: panel.close()
                background: Rectangle {
                    radius: 8
                    color: TC.divider
                }
            }
        }

        CouponEntry {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            controller: panel.controller
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "offersLoading"
                anchors.centerIn: parent
                visible: panel.controller.content === "loading"
                spacing: 12
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: parent.visible
                    palette.dark: "#FF6F00"
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Loading offers..."
                    color: TC.text2
                    font.pixelSize: 14
                }
            }

            ColumnLayout {
                objectName: "offersEmpty"
                anchors.centerIn: parent
                visible: panel.controller.content === "empty"
                spacing: 6
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: Glyphs.forType("percentage")
                    color: TC.text3
                    font.pixelSize: 44
                    font.bold: true
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No offers available"
                    font.pixelSize: 16
                    font.bold: true
                    color: TC.text2
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Add more items to your cart"
                    font.pixelSize: 13
                    color: TC.icon
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "to unlock exciting offers"
                    font.pixelSize: 13
                    color: TC.icon
                }
            }

            ScrollView {
                id: scroller
                objectName: "offersView"
                anchors.fill: parent
                visible: panel.controller.content === "offers"
                clip: true
                contentWidth: availableWidth

                ColumnLayout {
                    x: 16
                    width: scroller.availableWidth - 32
                    spacing: 18

                    AppliedOffersSection {
                        Layout.fillWidth: true
                        controller: panel.controller
                    }

                    ColumnLayout {
                        objectName: "bestOfferSection"
                        Layout.fillWidth: true
                        visible: panel.controller.bestCard !== undefined
                        spacing: 10
                        OffersSectionHeader {
                            title: "Best Offer"
                            glyph: Glyphs.best
                            tone: "#FF6F00"
                        }
                        Repeater {
                            // Kept by offer: the same best offer analysed
                            // again keeps its card.
                            model: KeyedRowsModel {
                                rows: panel.controller.bestCard !== undefined ? [panel.controller.bestCard] : []
                            }
                            delegate: OfferCard {
                                required property var row
                                Layout.fillWidth: true
                                offer: row
                                onApplyRequested: (id) => panel.controller.applyOffer(id)
                            }
                        }
                    }

                    ColumnLayout {
                        objectName: "availableOffersSection"
                        Layout.fillWidth: true
                        visible: groupRows.count > 0
                        spacing: 10
                        OffersSectionHeader {
                            title: "Available Offers"
                            glyph: Glyphs.general
                            tone: TC.text1
                        }
                        // Kept by offer type and offer: the re-analysis
                        // after each cart change, or an offer applied, hands
                        // the groups over again and remakes only the cards
                        // that changed.
                        Repeater {
                            model: KeyedRowsModel {
                                id: groupRows
                                keyField: "type"
                                rows: panel.controller.availableGroups
                            }
                            delegate: ColumnLayout {
                                id: group
                                required property var row
                                Layout.fillWidth: true
                                spacing: 10
                                Row {
                                    objectName: "offerGroupHeading"
                                    visible: panel.controller.showGroupHeadings
                                    spacing: 6
                                    Label {
                                        text: Glyphs.forType(group.row.type)
                                        color: group.row.color
                                        font.pixelSize: 13
                                    }
                                    Label {
                                        objectName: "offerGroupTitle"
                                        text: group.row.title
                                        color: group.row.color
                                        font.pixelSize: 13
                                        font.bold: true
                                    }
                                }
                                Repeater {
                                    model: KeyedRowsModel {
                                        rows: group.row.cards
                                    }
                                    delegate: OfferCard {
                                        required property var row
                                        Layout.fillWidth: true
                                        offer: row
                                        onApplyRequested: (id) => panel.controller.applyOffer(id)
                                    }
                                }
                            }
                        }
                    }

                    RecommendationsList {
                        Layout.fillWidth: true
                        controller: panel.controller
                    }

                    ColumnLayout {
                        objectName: "appliedTypesSection"
                        Layout.fillWidth: true
                        Layout.bottomMargin: 16
                        visible: appliedTypeRows.count > 0
                        spacing: 10
                        OffersSectionHeader {
                            title: "Applied Offer Types"
                            glyph: Glyphs.applied
                            tone: "#43A047"
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: typeRows.implicitHeight + 16
                            radius: 10
                            color: TC.positive
                            ColumnLayout {
                                id: typeRows
                                x: 10
                                y: 8
                                width: parent.width - 20
                                spacing: 6
                                Repeater {
                                    model: KeyedRowsModel {
                                        id: appliedTypeRows
                                        keyField: "type"
                                        rows: panel.controller.appliedTypes
                                    }
                                    delegate: RowLayout {
                                        id: typeRow
                                        required property var row
                                        Layout.fillWidth: true
                                        spacing: 8
                                        Label {
                                            text: Glyphs.forType(typeRow.row.type)
                                            color: typeRow.row.color
                                            font.pixelSize: 13
                                        }
                                        Label {
                                            objectName: "appliedTypeTitle"
                                            Layout.fillWidth: true
                                            text: typeRow.row.title
                                            color: TC.text1
                                            font.pixelSize: 13
                                        }
                                        Rectangle {
                                            implicitWidth: countText.implicitWidth + 14
                                            implicitHeight: 20
                                            radius: 10
                                            color: "#43A047"
                                            Label {
                                                id: countText
                                                anchors.centerIn: parent
                                                text: typeRow.row.count
                                                color: "#FFFFFF"
                                                font.pixelSize: 11
                                                font.bold: true
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
