import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Reports

// The loaded sales summary, top to bottom: figure cards, charts, item-wise
// sales, aggregators, discounts and taxes. Above 1024 units the charts and
// the discount and tax cards stand side by side.
Column {
    id: body
    required property var report
    property string symbol: ""
    readonly property bool wide: width > 1024
    readonly property var orderTypes: report.orderTypes || []
    readonly property var payments: report.payments || []
    readonly property var topItems: report.topItems || []
    readonly property var aggregators: report.aggregators || []
    readonly property var taxes: report.taxes || []
    readonly property var accents: ({ green: "#2E7D32", blue: "#1E88E5", orange: "#FF6F00", purple: "#8E24AA" })

    spacing: 24

    Flow {
        objectName: "salesCards"
        width: parent.width
        spacing: 16
        Repeater {
            model: body.report.cards || []
            delegate: Rectangle {
                id: card
                required property var modelData
                readonly property color tone: body.accents[modelData.accent] // qmllint disable unqualified
                objectName: "card:" + modelData.label
                width: (body.width - 48) / 4 // qmllint disable unqualified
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
                        text: card.modelData.value
                        color: TC.text1
                        font.pixelSize: 22
                        font.bold: true
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 12
                    }
                }
            }
        }
    }

    Grid {
        id: chartsGrid
        objectName: "chartsGrid"
        readonly property bool sideBySide: body.wide && body.orderTypes.length > 0 && body.payments.length > 0
        readonly property real cellWidth: sideBySide ? (body.width - 24) / 2 : body.width
        width: parent.width
        columns: sideBySide ? 2 : 1
        spacing: 24
        visible: body.orderTypes.length > 0 || body.payments.length > 0
        // Charts are made only with rows to draw.
        Loader {
            objectName: "orderTypeCard"
            active: body.orderTypes.length > 0
            visible: active
            width: chartsGrid.cellWidth
            sourceComponent: Rectangle {
                implicitHeight: orderTypeChart.implicitHeight + 32
                radius: 12
                color: TC.card
                border.color: TC.border
                OrderTypeChart {
                    id: orderTypeChart
                    x: 16
                    y: 16
                    width: parent.width - 32
                    height: implicitHeight
                    rows: body.orderTypes // qmllint disable unqualified
                }
            }
        }
        Loader {
            objectName: "paymentCard"
            active: body.payments.length > 0
            visible: active
            width: chartsGrid.cellWidth
            sourceComponent: Rectangle {
                implicitHeight: paymentChart.implicitHeight + 32
                radius: 12
                color: TC.card
                border.color: TC.border
                PaymentMethodChart {
                    id: paymentChart
                    x: 16
                    y: 16
                    width: parent.width - 32
                    height: implicitHeight
                    rows: body.payments // qmllint disable unqualified
                    symbol: body.symbol // qmllint disable unqualified
                }
            }
        }
    }

    ReportCard {
        objectName: "itemWiseSales"
        visible: body.topItems.length > 0
        width: parent.width
        title: "Item Wise Sales"
        Repeater {
            model: body.topItems
            delegate: Column {
                id: itemRow
                required property var modelData
                required property int index
                objectName: "topItemRow"
                width: parent.width
                Rectangle {
                    visible: itemRow.index > 0
                    width: parent.width
                    height: 1
                    color: TC.divider
                }
                Item {
                    width: parent.width
                    height: 52
                    Rectangle {
                        id: rank
                        anchors.verticalCenter: parent.verticalCenter
                        width: 30
                        height: 30
                        radius: 6
                        color: Qt.rgba(1, 0.435, 0, 0.12)
                        Label {
                            objectName: "rank"
                            anchors.centerIn: parent
                            text: itemRow.modelData.rank
                            color: "#FF6F00"
                            font.bold: true
                        }
                    }
                    Column {
                        anchors.left: rank.right
                        anchors.leftMargin: 12
                        anchors.right: figures.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        Label {
                            width: parent.width
                            text: itemRow.modelData.name
                            color: TC.text1
                            font.pixelSize: 14
                            elide: Text.ElideRight
                        }
                        Label {
                            objectName: "sku"
                            visible: itemRow.modelData.showSku
                            text: itemRow.modelData.sku
                            color: TC.text3
                            font.pixelSize: 12
                        }
                    }
                    Column {
                        id: figures
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        Label {
                            anchors.right: parent.right
                            text: itemRow.modelData.revenue
                            color: "#2E7D32"
                            font.bold: true
                        }
                        Label {
                            anchors.right: parent.right
                            text: itemRow.modelData.quantity
                            color: TC.text3
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }

    ReportCard {
        objectName: "aggregatorSection"
        visible: body.aggregators.length > 0
        width: parent.width
        title: "Aggregator Breakdown"
        Repeater {
            model: body.aggregators
            delegate: Column {
                id: platform
                required property var modelData
                required property int index
                width: parent.width
                spacing: 4
                Rectangle {
                    visible: platform.index > 0
                    width: parent.width
                    height: 1
                    color: TC.divider
                }
                Label {
                    text: platform.modelData.name
                    color: TC.text1
                    font.bold: true
                }
                Item {
                    width: parent.width
                    height: 20
                    Label {
                        text: platform.modelData.orders
                        color: TC.text2
                    }
                    Label {
                        anchors.right: parent.right
                        text: platform.modelData.revenue
                        color: TC.text2
                    }
                }
                Item {
                    width: parent.width
                    height: 20
                    Label {
                        text: platform.modelData.commission
                        color: "#C62828"
                    }
                    Label {
                        anchors.right: parent.right
                        text: platform.modelData.net
                        color: "#2E7D32"
                        font.bold: true
                    }
                }
            }
        }
    }

    Grid {
        id: discountsGrid
        objectName: "discountsGrid"
        readonly property bool sideBySide: body.wide && body.taxes.length > 0
        readonly property real cellWidth: sideBySide ? (body.width - 24) / 2 : body.width
        width: parent.width
        columns: sideBySide ? 2 : 1
        spacing: 24
        ReportCard {
            objectName: "discountsCard"
            width: discountsGrid.cellWidth
            title: "Discounts & Offers"
            Repeater {
                model: body.report.discounts || []
                delegate: Item {
                    id: line
                    required property var modelData
                    width: parent.width
                    height: 24
                    Label {
                        text: line.modelData.label
                        color: TC.text2
                    }
                    Label {
                        anchors.right: parent.right
                        text: line.modelData.value
                        color: TC.text1
                    }
                }
            }
            Rectangle {
                visible: body.report.sourceCount > 0
                width: parent.width
                height: 1
                color: TC.divider
            }
            Label {
                objectName: "discountSources"
                visible: body.report.sourceCount > 0
                text: "Discount Sources: " + body.report.sourceCount
                color: TC.text2
            }
        }
        ReportCard {
            objectName: "taxCard"
            visible: body.taxes.length > 0
            width: discountsGrid.cellWidth
            title: "Tax Breakdown"
            Repeater {
                model: body.taxes
                delegate: Column {
                    id: tax
                    required property var modelData
                    required property int index
                    width: parent.width
                    Rectangle {
                        visible: tax.index > 0
                        width: parent.width
                        height: 1
                        color: TC.divider
                    }
                    Item {
                        width: parent.width
                        height: 28
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: tax.modelData.name
                            color: TC.text2
                        }
                        Label {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: tax.modelData.value
                            color: TC.text1
                        }
                    }
                }
            }
        }
    }
}
