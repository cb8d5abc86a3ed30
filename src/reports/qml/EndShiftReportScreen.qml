import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Reports

// This counter's shift: who and when, the till, the sales figures, the
// payment methods and the branch's stock movement. Browsing offers Refresh
// and Print; at clock-out Print and Print & Clock Out.
Rectangle {
    id: screen
    required property EndShiftReportController controller
    property bool clockOutMode: false
    readonly property var view: controller.view

    objectName: "endShiftReportScreen"
    color: TC.page

    Component {
        id: tillCard
        ShiftTillCard {
            till: screen.view.till // qmllint disable unqualified
        }
    }
    Component {
        id: paymentsCard
        PaymentMethodsTable {
            payments: screen.view.payments // qmllint disable unqualified
        }
    }
    Component {
        id: stockCard
        StockMovementTable {
            items: screen.view.stock // qmllint disable unqualified
        }
    }

    // The first fetch starts once the first frame is up.
    Timer {
        interval: 0
        running: true
        onTriggered: screen.controller.refresh()
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        height: 52

        Column {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Label {
                text: "End of Shift Report"
                color: TC.text1
                font.pixelSize: 22
                font.bold: true
            }
            Label {
                objectName: "subtitle"
                text: "Today"
                color: TC.text2
                font.pixelSize: 13
            }
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            ReportActionButton {
                objectName: "refreshButton"
                visible: !screen.clockOutMode
                label: "Refresh"
                glyph: "⟳"
                accent: "#1E88E5"
                busy: screen.controller.isLoading
                onClicked: screen.controller.refresh()
            }
            ReportActionButton {
                objectName: "printButton"
                label: "Print"
                glyph: "🖨"
                accent: "#FF6F00"
                busy: screen.controller.isPrinting
                onClicked: screen.controller.print()
            }
            ReportActionButton {
                objectName: "printClockOutButton"
                visible: screen.clockOutMode
                label: "Print & Clock Out"
                glyph: "⏻"
                accent: "#2E7D32"
                busy: screen.controller.isLoading || screen.controller.isPrinting
                      || screen.controller.isClockingOut
                onClicked: screen.controller.clockOut()
            }
        }
    }

    Item {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 8

        BusyIndicator {
            objectName: "reportLoading"
            anchors.centerIn: parent
            visible: screen.controller.isLoading
            running: visible
        }

        Column {
            objectName: "emptyState"
            anchors.centerIn: parent
            visible: !screen.controller.isLoading && !screen.controller.hasReport
            spacing: 10
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "🧾"
                color: TC.text3
                opacity: 0.6
                font.pixelSize: 64
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No shift data"
                color: TC.text2
                font.pixelSize: 16
            }
        }

        Flickable {
            id: scroller
            objectName: "reportScroll"
            anchors.fill: parent
            visible: !screen.controller.isLoading && screen.controller.hasReport
            contentWidth: width
            contentHeight: body.height + 40
            boundsBehavior: Flickable.DragOverBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            // Pulled down past the top: load again.
            onDragEnded: {
                if (contentY < -70)
                    screen.controller.refresh()
            }

            Column {
                id: body
                x: 20
                width: scroller.width - 40
                spacing: 16

                Rectangle {
                    objectName: "infoBanner"
                    width: parent.width
                    height: 48
                    radius: 10
                    color: Qt.rgba(1, 0.44, 0, 0.08)
                    border.color: Qt.rgba(1, 0.44, 0, 0.25)
                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        Label {
                            text: "👤"
                            font.pixelSize: 16
                        }
                        Label {
                            objectName: "bannerWho"
                            text: screen.view.banner ? screen.view.banner.left : ""
                            color: TC.text1
                            font.pixelSize: 15
                            font.bold: true
                        }
                    }
                    Label {
                        objectName: "bannerDates"
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.view.banner ? screen.view.banner.right : ""
                        color: TC.text2
                        font.pixelSize: 14
                    }
                }

                Loader {
                    width: parent.width
                    active: screen.view.till !== undefined
                    visible: active
                    sourceComponent: tillCard
                }

                SummaryCards {
                    width: parent.width
                    cards: screen.view.cards || []
                }

                Loader {
                    width: parent.width
                    active: (screen.view.payments || []).length > 0
                    visible: active
                    sourceComponent: paymentsCard
                }

                Loader {
                    width: parent.width
                    active: (screen.view.stock || []).length > 0
                    visible: active
                    sourceComponent: stockCard
                }
            }
        }
    }
}
