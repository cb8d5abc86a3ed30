pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Shell
import Brelvo.Till

// The delivery platforms' open orders: totals, the store's online switch
// while any platform is listed, and one panel per platform.
Rectangle {
    id: card
    required property DashboardController controller
    readonly property var summary: controller.aggregatorOrders
    readonly property bool hasPlatforms: summary.platforms.length > 0
    readonly property color accent: "#FF6F00"
    readonly property bool dark: TC.isDark

    objectName: "aggregatorOrdersWidget"
    radius: 12
    color: TC.card
    border.color: TC.border
    clip: true

    BusyIndicator {
        objectName: "aggregatorsLoading"
        anchors.centerIn: parent
        visible: card.controller.isLoadingAggregators
        running: visible
        Material.accent: card.accent
    }

    Column {
        id: summaryColumn
        visible: !card.controller.isLoadingAggregators
        width: parent.width
        spacing: 10

        Rectangle {
            width: parent.width
            height: 52
            radius: 12
            color: Qt.rgba(1, 0.435, 0, 0.05)
            Label {
                id: headerGlyph
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "🛍"
                color: card.accent
                font.pixelSize: 18
            }
            Label {
                anchors.left: headerGlyph.right
                anchors.leftMargin: 8
                anchors.right: headerPill.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: "Online Aggregators"
                elide: Text.ElideRight
                color: TC.text1
                font.pixelSize: 14
                font.bold: true
            }
            Rectangle {
                id: headerPill
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(28, headerCount.implicitWidth + 16)
                height: 24
                radius: 12
                color: card.accent
                Label {
                    id: headerCount
                    objectName: "aggregatorHeaderCount"
                    anchors.centerIn: parent
                    text: String(card.summary.totalActiveOrders)
                    color: "white"
                    font.pixelSize: 12
                    font.bold: true
                }
            }
        }

        // The store's state on the platforms, and the one button that flips it.
        Rectangle {
            objectName: "storeSwitch"
            visible: card.hasPlatforms
            x: 10
            width: parent.width - 20
            height: 44
            radius: 10
            color: card.controller.isStoreOnline ? (card.dark ? "#1B3A20" : "#E8F5E9")
                                                 : (card.dark ? "#3E1F1F" : "#FFEBEE")
            Rectangle {
                id: stateDot
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                radius: 5
                color: card.controller.isStoreOnline ? "#4CAF50" : "#F44336"
            }
            Label {
                objectName: "storeState"
                anchors.left: stateDot.right
                anchors.leftMargin: 8
                anchors.right: switchSlot.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: card.controller.isStoreOnline ? "Store Online" : "Store Offline"
                elide: Text.ElideRight
                color: card.controller.isStoreOnline ? (card.dark ? "#A5D6A7" : "#1B5E20")
                                                     : (card.dark ? "#EF9A9A" : "#B71C1C")
                font.pixelSize: 13
                font.bold: true
            }
            Item {
                id: switchSlot
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: storeButton.width
                height: 28
                Rectangle {
                    id: storeButton
                    objectName: "storeButton"
                    visible: !card.controller.isTogglingStoreStatus
                    width: storeButtonText.implicitWidth + 20
                    height: 28
                    radius: 14
                    color: card.controller.isStoreOnline ? "#E53935" : "#43A047"
                    Label {
                        id: storeButtonText
                        objectName: "storeButtonText"
                        anchors.centerIn: parent
                        text: card.controller.isStoreOnline ? "Go Offline" : "Go Online"
                        color: "white"
                        font.pixelSize: 12
                        font.bold: true
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: card.controller.toggleStore()
                    }
                }
                BusyIndicator {
                    objectName: "storeSwitching"
                    anchors.centerIn: parent
                    visible: card.controller.isTogglingStoreStatus
                    running: visible
                    width: 24
                    height: 24
                    Material.accent: card.accent
                }
            }
        }

        Repeater {
            model: [
                { key: "activeOrders", label: "Active Orders", glyph: "🧾", colour: "#1E88E5" },
                { key: "revenue", label: "Total Revenue", glyph: card.controller.currencySymbol, colour: "#43A047" },
                { key: "platforms", label: "Platforms", glyph: "▦", colour: "#8E24AA" }
            ]
            delegate: Rectangle {
                id: tile
                required property var modelData
                readonly property color tone: modelData.colour
                objectName: modelData.key + "Tile"
                x: 10
                width: summaryColumn.width - 20
                height: 54
                radius: 10
                color: Qt.rgba(tone.r, tone.g, tone.b, card.dark ? 0.18 : 0.08)
                Label {
                    id: tileGlyph
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.modelData.glyph
                    color: tile.tone
                    font.pixelSize: 18
                }
                Column {
                    anchors.left: tileGlyph.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    Label {
                        text: tile.modelData.label
                        color: TC.text2
                        font.pixelSize: 11
                    }
                    Label {
                        objectName: tile.modelData.key + "Value"
                        width: parent.width
                        text: tile.modelData.key === "activeOrders" ? String(card.summary.totalActiveOrders)
                            : tile.modelData.key === "revenue" ? card.summary.totalActiveRevenue
                            : String(card.summary.platformsCount)
                        color: tile.tone
                        font.pixelSize: 17
                        font.bold: true
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                    }
                }
            }
        }
    }

    ListView {
        objectName: "platformList"
        visible: !card.controller.isLoadingAggregators && card.hasPlatforms
        anchors.top: summaryColumn.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        x: 10
        width: parent.width - 20
        clip: true
        spacing: 8
        // Kept by platform: a reload for another range changes the figures
        // of the cards it keeps.
        model: KeyedRowsModel {
            keyField: "name"
            rows: card.summary.platforms
        }
        delegate: AggregatorPlatformCard {
            required property var row
            width: ListView.view.width
            platform: row
        }
    }

    Column {
        objectName: "noAggregatorOrders"
        visible: !card.controller.isLoadingAggregators && !card.hasPlatforms
        anchors.top: summaryColumn.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        Item {
            width: parent.width
            height: parent.height
            Column {
                anchors.centerIn: parent
                width: parent.width - 20
                spacing: 8
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "🛵"
                    color: TC.text3
                    opacity: 0.5
                    font.pixelSize: 48
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "No active aggregator orders"
                    color: TC.text3
                    font.pixelSize: 13
                }
            }
        }
    }
}
