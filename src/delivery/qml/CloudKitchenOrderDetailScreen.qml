pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// The page of one relayed order: its print bar, the order's cards as the
// relay formats them, accept and reject while it waits, the delivery
// booking and the shipping label. Two columns from 860 px.
Rectangle {
    id: screen
    required property CloudKitchenOrderPage page
    // The application's navigator: pop() goes back.
    property var navigator: null
    readonly property color orange: "#FF6F00"

    objectName: "cloudKitchenOrderDetailScreen"
    color: TC.page

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ToolBar {
            Layout.fillWidth: true
            Material.background: TC.card
            RowLayout {
                anchors.fill: parent
                ToolButton {
                    objectName: "detailBack"
                    text: "\u2190"
                    Material.foreground: TC.text1
                    font.pixelSize: 20
                    onClicked: {
                        if (screen.navigator)
                            screen.navigator.pop()
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: "Order Detail"
                    color: TC.text1
                    font.pixelSize: 18
                    font.bold: true
                }
            }
        }

        Item {
            id: bodyArea
            objectName: "detailBody"
            readonly property bool wide: bodyArea.width >= 860
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "detailLoading"
                anchors.centerIn: parent
                visible: screen.page.state === "loading"
                running: visible
                Material.accent: screen.orange
            }

            Column {
                objectName: "detailFailed"
                anchors.centerIn: parent
                visible: screen.page.state === "failed"
                spacing: 12
                Label {
                    objectName: "detailFailureText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: screen.page.failureText
                    color: TC.text2
                    font.pixelSize: 15
                }
                RelayPageButton {
                    objectName: "detailRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Retry"
                    accent: screen.orange
                    onClicked: screen.page.retry()
                }
            }

            ContentWidth {
                objectName: "detailContent"
                anchors.fill: parent
                anchors.topMargin: 12
                anchors.bottomMargin: 12
                visible: screen.page.state === "shown"
                maxWidth: bodyArea.wide ? 1240 : 760

                Item {
                    ColumnLayout {
                        objectName: "twoColumns"
                        anchors.fill: parent
                        visible: bodyArea.wide
                        spacing: 12
                        Loader {
                            Layout.fillWidth: true
                            Layout.leftMargin: 12
                            Layout.rightMargin: 12
                            active: bodyArea.wide
                            Component.onCompleted: setSource("RelayPagePrintBar.qml", { "page": screen.page })
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.leftMargin: 12
                            Layout.rightMargin: 12
                            spacing: 12
                            ColumnLayout {
                                objectName: "leftColumn"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.preferredWidth: 5
                                spacing: 12
                                Flickable {
                                    Layout.fillWidth: true
                                    Layout.fillHeight: true
                                    contentHeight: side.implicitHeight
                                    clip: true
                                    boundsBehavior: Flickable.StopAtBounds
                                    ScrollBar.vertical: ScrollBar {}
                                    Loader {
                                        id: side
                                        width: parent.width
                                        active: bodyArea.wide
                                        Component.onCompleted: setSource("RelayPageSideCards.qml", { "page": screen.page })
                                    }
                                }
                                Loader {
                                    Layout.fillWidth: true
                                    active: bodyArea.wide
                                    Component.onCompleted: setSource("RelayPageDecision.qml", { "page": screen.page })
                                }
                            }
                            ColumnLayout {
                                objectName: "rightColumn"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.preferredWidth: 6
                                spacing: 12
                                Rectangle {
                                    objectName: "itemsCard"
                                    Layout.fillWidth: true
                                    Layout.fillHeight: true
                                    radius: 12
                                    color: TC.card
                                    border.color: TC.border
                                    ColumnLayout {
                                        anchors.fill: parent
                                        anchors.margins: 14
                                        spacing: 8
                                        Label {
                                            text: "Items"
                                            color: TC.text1
                                            font.bold: true
                                            font.pixelSize: 15
                                        }
                                        Rectangle {
                                            Layout.fillWidth: true
                                            implicitHeight: 1
                                            color: TC.divider
                                        }
                                        Flickable {
                                            Layout.fillWidth: true
                                            Layout.fillHeight: true
                                            contentHeight: itemColumn.implicitHeight
                                            clip: true
                                            boundsBehavior: Flickable.StopAtBounds
                                            ScrollBar.vertical: ScrollBar {}
                                            Loader {
                                                id: itemColumn
                                                width: parent.width
                                                active: bodyArea.wide
                                                Component.onCompleted: setSource("RelayPageItems.qml", { "page": screen.page })
                                            }
                                        }
                                    }
                                }
                                Loader {
                                    Layout.fillWidth: true
                                    active: bodyArea.wide
                                    Component.onCompleted: setSource("RelayPageTotals.qml", { "page": screen.page })
                                }
                            }
                        }
                    }
                    ColumnLayout {
                        objectName: "oneColumn"
                        anchors.fill: parent
                        visible: !bodyArea.wide
                        spacing: 12
                        Loader {
                            Layout.fillWidth: true
                            Layout.leftMargin: 12
                            Layout.rightMargin: 12
                            active: !bodyArea.wide
                            Component.onCompleted: setSource("RelayPagePrintBar.qml", { "page": screen.page })
                        }
                        Flickable {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            contentHeight: single.implicitHeight
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            ScrollBar.vertical: ScrollBar {}
                            ColumnLayout {
                                id: single
                                x: 12
                                width: parent.width - 24
                                spacing: 12
                                Loader {
                                    Layout.fillWidth: true
                                    active: !bodyArea.wide
                                    Component.onCompleted: setSource("RelayPageSideCards.qml", { "page": screen.page })
                                }
                                RelayDetailCard {
                                    objectName: "itemsCard"
                                    Layout.fillWidth: true
                                    title: "Items"
                                    Loader {
                                        Layout.fillWidth: true
                                        active: !bodyArea.wide
                                        Component.onCompleted: setSource("RelayPageItems.qml", { "page": screen.page })
                                    }
                                }
                                Loader {
                                    Layout.fillWidth: true
                                    active: !bodyArea.wide
                                    Component.onCompleted: setSource("RelayPageTotals.qml", { "page": screen.page })
                                }
                                Loader {
                                    Layout.fillWidth: true
                                    active: !bodyArea.wide
                                    Component.onCompleted: setSource("RelayPageDecision.qml", { "page": screen.page })
                                }
                            }
                        }
                    }
                }
            }
        }
    }

}
