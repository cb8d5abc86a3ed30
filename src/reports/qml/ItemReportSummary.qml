import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Reports

// The loaded items report above its item rows: four figure cards, the
// charts (side by side above 1024 units when there are categories), every
// best seller, and the title of the "All Items" card.
Column {
    id: summary
    required property var report
    property bool showItemsTitle: false
    readonly property var categories: report.categories || []
    readonly property var types: report.types || ({})
    readonly property var topItems: report.topItems || []
    readonly property var accents: ({ green: "#2E7D32", blue: "#1E88E5", red: "#C62828" })

    // Made by the report list in a context of its own, so its delegates
    // reach the ids here unbound.
    // qmllint disable unqualified
    spacing: 24
    bottomPadding: showItemsTitle ? 0 : 4

    Row {
        id: cards
        objectName: "itemCards"
        width: parent.width
        spacing: 16
        Repeater {
            model: summary.report.cards || []
            delegate: Rectangle {
                id: card
                required property var modelData
                readonly property color tone: summary.accents[modelData.accent]
                objectName: "card:" + modelData.label
                width: (cards.width - 48) / 4
                height: 96
                radius: 12
                color: TC.card
                border.color: TC.border
                Rectangle {
                    id: badge
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    radius: 10
                    color: Qt.rgba(card.tone.r, card.tone.g, card.tone.b, 0.12)
                    Label {
                        anchors.centerIn: parent
                        text: card.modelData.glyph
                        color: card.tone
                        font.pixelSize: 18
                    }
                }
                Column {
                    anchors.left: badge.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Label {
                        width: parent.width
                        text: card.modelData.label
                        color: TC.text2
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "cardValue"
                        width: parent.width
                        height: 28
                        text: card.modelData.value
                        color: TC.text1
                        font.pixelSize: 22
                        font.bold: true
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 11
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }

    Grid {
        id: chartsGrid
        objectName: "chartsGrid"
        readonly property bool sideBySide: summary.width > 1024 && summary.categories.length > 0
        readonly property real cellWidth: sideBySide ? (summary.width - 24) / 2 : summary.width
        width: parent.width
        columns: sideBySide ? 2 : 1
        spacing: 24
        Loader {
            objectName: "categoryCard"
            active: summary.categories.length > 0
            visible: active
            width: chartsGrid.cellWidth
            sourceComponent: Rectangle {
                implicitHeight: categoryChart.implicitHeight + 32
                radius: 12
                color: TC.card
                border.color: TC.border
                CategoryDistributionChart {
                    id: categoryChart
                    x: 16
                    y: 16
                    width: parent.width - 32
                    height: implicitHeight
                    rows: summary.categories
                }
            }
        }
        Rectangle {
            objectName: "typeCard"
            width: chartsGrid.cellWidth
            height: typeChart.implicitHeight + 32
            radius: 12
            color: TC.card
            border.color: TC.border
            VegNonVegChart {
                id: typeChart
                x: 16
                y: 16
                width: parent.width - 32
                height: implicitHeight
                vegQuantity: summary.types.vegQuantity || 0
                vegItems: summary.types.vegItems || 0
                nonVegQuantity: summary.types.nonVegQuantity || 0
                nonVegItems: summary.types.nonVegItems || 0
            }
        }
    }

    ReportCard {
        objectName: "topItemsCard"
        visible: summary.topItems.length > 0
        width: parent.width
        title: "Top 10 Items"
        Repeater {
            model: summary.topItems
            delegate: Column {
                id: topRow
                required property var modelData
                required property int index
                readonly property color rankTone: ReportCharts.rankColour(index, TC.isDark)
                objectName: "topItemRow"
                width: parent.width
                Rectangle {
                    visible: topRow.index > 0
                    width: parent.width
                    height: 1
                    color: TC.divider
                }
                Item {
                    width: parent.width
                    height: 56
                    Rectangle {
                        id: rankBadge
                        objectName: "rankBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 32
                        height: 32
                        radius: 6
                        color: Qt.rgba(topRow.rankTone.r, topRow.rankTone.g, topRow.rankTone.b, 0.1)
                        Label {
                            objectName: "rank"
                            anchors.centerIn: parent
                            text: topRow.modelData.rank
                            color: topRow.rankTone
                            font.bold: true
                        }
                    }
                    Column {
                        anchors.left: rankBadge.right
                        anchors.leftMargin: 12
                        anchors.right: chip.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Item {
                            width: parent.width
                            height: topName.implicitHeight
                            Label {
                                id: topName
                                width: parent.width - topMark.width - 8
                                text: topRow.modelData.name
                                color: TC.text1
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                            }
                            ItemTypeMark {
                                id: topMark
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                itemType: topRow.modelData.type
                            }
                        }
                        Label {
                            width: parent.width
                            text: topRow.modelData.category
                            color: TC.text3
                            font.pixelSize: 12
                            elide: Text.ElideRight
                        }
                    }
                    Rectangle {
                        id: chip
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: chipText.implicitWidth + 20
                        height: 28
                        radius: 14
                        color: Qt.rgba(1, 0.435, 0, 0.12)
                        Label {
                            id: chipText
                            objectName: "quantityChip"
                            anchors.centerIn: parent
                            text: topRow.modelData.quantityText
                            color: "#FF6F00"
                            font.bold: true
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }

    // The head of the "All Items" card; its rows follow in the list.
    Item {
        objectName: "allItemsTitle"
        visible: summary.showItemsTitle
        width: parent.width
        height: 56
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 12
            radius: 12
            color: TC.card
            border.color: TC.border
        }
        Label {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "All Items"
            color: TC.text1
            font.pixelSize: 17
            font.bold: true
        }
    }
    // qmllint enable unqualified
}
