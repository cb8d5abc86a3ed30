pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Shell
import Brelvo.Tables

// The bookings of four days on an hour grid from 07:00 to 22:00, with the
// day bar, the count chips and the search; a booking opens its sheet.
// Everything is read from the screen's controller.
Rectangle {
    id: bookingsScreen
    required property AppointmentsScreenController controller
    readonly property color accent: "#FF6F00"
    readonly property real gutter: 60
    readonly property real gridTop: 8

    objectName: "appointmentsScreen"
    color: TC.page

    Component.onCompleted: bookingsScreen.controller.start()

    // The navigation bar: days, counts and actions, or the search field.
    Rectangle {
        id: navBar
        objectName: "bookingsNavBar"
        width: parent.width
        height: 56
        color: TC.card

        Row {
            objectName: "bookingsNormalBar"
            visible: !bookingsScreen.controller.searchMode
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            spacing: 8
            Label {
                objectName: "bookingsTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: bookingsScreen.controller.title
                font.pixelSize: 18
                font.bold: true
                color: TC.text1
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 24
                color: TC.divider
            }
            ToolButton {
                objectName: "previousDay"
                text: "\u2039"
                font.pixelSize: 22
                ToolTip.text: "Previous"
                ToolTip.visible: hovered
                onClicked: bookingsScreen.controller.previousDay()
            }
            Rectangle {
                objectName: "rangeBox"
                anchors.verticalCenter: parent.verticalCenter
                width: rangeLabel.implicitWidth + 24
                height: 34
                radius: 8
                color: TC.chip
                border.color: TC.border
                Label {
                    id: rangeLabel
                    objectName: "rangeLabel"
                    anchors.centerIn: parent
                    text: bookingsScreen.controller.rangeLabel
                    font.pixelSize: 14
                    font.bold: true
                    color: TC.text1
                }
                TapHandler {
                    onTapped: datePicker.open()
                }
            }
            ToolButton {
                objectName: "nextDay"
                text: "\u203A"
                font.pixelSize: 22
                ToolTip.text: "Next"
                ToolTip.visible: hovered
                onClicked: bookingsScreen.controller.nextDay()
            }
            Button {
                objectName: "todayButton"
                visible: bookingsScreen.controller.showToday
                flat: true
                text: "Today"
                Material.foreground: bookingsScreen.accent
                onClicked: bookingsScreen.controller.today()
            }
        }

        Row {
            objectName: "bookingsBarEnd"
            visible: !bookingsScreen.controller.searchMode
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Repeater {
                model: bookingsScreen.controller.chips
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    objectName: "countChip"
                    anchors.verticalCenter: parent.verticalCenter
                    width: chipText.implicitWidth + 16
                    height: 26
                    radius: 13
                    color: chip.modelData.tint
                    Label {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData.text
                        color: chip.modelData.color
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
            }
            ToolButton {
                objectName: "refreshBookings"
                enabled: !bookingsScreen.controller.isLoading
                text: bookingsScreen.controller.isLoading ? "" : "\u21BB"
                font.pixelSize: 20
                ToolTip.text: "Refresh"
                ToolTip.visible: hovered
                onClicked: bookingsScreen.controller.refresh()
                Spinner {
                    anchors.centerIn: parent
                    visible: bookingsScreen.controller.isLoading
                    size: 16
                    color: bookingsScreen.accent
                }
            }
            ToolButton {
                objectName: "searchBookings"
                text: "\u{1F50D}"
                font.pixelSize: 18
                ToolTip.text: "Search booking"
                ToolTip.visible: hovered
                onClicked: {
                    bookingsScreen.controller.enterSearch()
                    searchField.forceActiveFocus()
                }
            }
        }

        Row {
            objectName: "bookingsSearchBar"
            visible: bookingsScreen.controller.searchMode
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 8
            TextField {
                id: searchField
                objectName: "bookingSearchField"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - closeSearch.width - 8
                placeholderText: "Search by ref code, phone, or name\u2026"
                leftPadding: 34
                onTextEdited: bookingsScreen.controller.setSearchText(searchField.text)
                Label {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u{1F50D}"
                    color: TC.text2
                }
            }
            ToolButton {
                id: closeSearch
                objectName: "closeSearch"
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2715"
                ToolTip.text: "Close search"
                ToolTip.visible: hovered
                onClicked: {
                    searchField.text = ""
                    searchField.focus = false
                    bookingsScreen.controller.exitSearch()
                }
            }
        }
    }

    Rectangle {
        id: navDivider
        anchors.top: navBar.bottom
        width: parent.width
        height: 1
        color: TC.divider
    }

    Item {
        id: content
        anchors.top: navDivider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Spinner {
            objectName: "bookingsSpinner"
            anchors.centerIn: parent
            visible: bookingsScreen.controller.body === "loading"
            size: 36
            strokeWidth: 3
            color: bookingsScreen.accent
        }

        Column {
            objectName: "bookingsError"
            anchors.centerIn: parent
            visible: bookingsScreen.controller.body === "error"
            spacing: 12
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\u26A0"
                font.pixelSize: 40
                color: TC.text2
            }
            Label {
                objectName: "bookingsErrorText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: bookingsScreen.controller.error
                color: TC.text1
                font.pixelSize: 15
            }
            FilledButton {
                objectName: "retryBookings"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Retry"
                fill: bookingsScreen.accent
                textColor: "white"
                onClicked: bookingsScreen.controller.refresh()
            }
        }

        Item {
            id: calendar
            objectName: "bookingsCalendar"
            anchors.fill: parent
            visible: bookingsScreen.controller.body === "calendar"
            opacity: bookingsScreen.controller.searchMode ? 0.18 : 1

            Row {
                id: dayHeader
                x: bookingsScreen.gutter
                width: parent.width - bookingsScreen.gutter - 8
                height: 40
                Repeater {
                    model: bookingsScreen.controller.dayHeaders
                    delegate: Item {
                        id: dayCell
                        required property var modelData
                        width: dayHeader.width / 4
                        height: dayHeader.height
                        Label {
                            anchors.centerIn: parent
                            text: dayCell.modelData.label
                            font.pixelSize: 14
                            font.bold: dayCell.modelData.today
                            color: dayCell.modelData.today ? bookingsScreen.accent : TC.text2
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: dayCell.modelData.today ? 3 : 1
                            color: dayCell.modelData.today ? bookingsScreen.accent : TC.border
                        }
                    }
                }
            }

            Flickable {
                id: scroller
                objectName: "bookingsScroller"
                anchors.top: dayHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                contentHeight: 1200 + 2 * bookingsScreen.gridTop
                boundsBehavior: Flickable.StopAtBounds

                Repeater {
                    model: bookingsScreen.controller.hourLabels
                    delegate: Label {
                        id: hourLabel
                        required property string modelData
                        required property int index
                        width: bookingsScreen.gutter - 8
                        y: bookingsScreen.gridTop + hourLabel.index * 80 - hourLabel.implicitHeight / 2
                        horizontalAlignment: Text.AlignRight
                        text: hourLabel.modelData
                        font.pixelSize: 11
                        color: TC.text2
                    }
                }

                Item {
                    id: grid
                    objectName: "bookingsGrid"
                    x: bookingsScreen.gutter
                    y: bookingsScreen.gridTop
                    width: scroller.width - bookingsScreen.gutter - 8
                    height: 1200
                    onWidthChanged: bookingsScreen.controller.dayWidth = grid.width / 4
                    Component.onCompleted: bookingsScreen.controller.dayWidth = grid.width / 4

                    Repeater {
                        model: 31
                        delegate: Rectangle {
                            required property int index
                            y: index * 40
                            width: grid.width
                            height: 1
                            color: index % 2 === 0 ? TC.border : TC.divider
                            opacity: index % 2 === 0 ? 1 : 0.5
                        }
                    }
                    Repeater {
                        model: 5
                        delegate: Rectangle {
                            required property int index
                            x: index * grid.width / 4
                            width: 1
                            height: grid.height
                            color: TC.border
                        }
                    }

                    // Presses over the grid open the booking under them
                    // when they were short and still.
                    MouseArea {
                        anchors.fill: parent
                        onPressed: (mouse) => bookingsScreen.controller.pointerDown(mouse.x, mouse.y)
                        onReleased: (mouse) => bookingsScreen.controller.pointerUp(mouse.x, mouse.y, true)
                        onCanceled: bookingsScreen.controller.pointerCancel()
                    }

                    // Kept by booking: a status changed or a reload changes
                    // the blocks that moved and makes no other again.
                    Repeater {
                        model: KeyedRowsModel {
                            rows: bookingsScreen.controller.blocks
                        }
                        delegate: BookingBlock {
                            required property var row
                            block: row
                            onOpened: (id) => bookingsScreen.controller.showDetail(id)
                        }
                    }
                }
            }
        }

        BookingSearchPanel {
            objectName: "bookingSearchPanel"
            visible: bookingsScreen.controller.showSearchPanel
            x: 16
            y: 8
            width: parent.width - 32
            maxHeight: bookingsScreen.height * 0.55
            controller: bookingsScreen.controller
        }
    }

    BookingDatePicker {
        id: datePicker
        controller: bookingsScreen.controller
    }

    BookingDetailSheet {
        controller: bookingsScreen.controller
    }

    Dialog {
        id: noShowDialog
        objectName: "noShowDialog"
        background: PopupFrame { color: TC.page }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 420
        modal: true
        visible: bookingsScreen.controller.noShowOpen
        title: "Mark as No-Show"
        closePolicy: Popup.NoAutoClose
        contentItem: Label {
            objectName: "noShowText"
            textFormat: Text.StyledText
            text: bookingsScreen.controller.noShowText
            wrapMode: Text.Wrap
        }
        footer: Row {
            width: noShowDialog.width
            layoutDirection: Qt.RightToLeft
            padding: 12
            spacing: 8
            FilledButton {
                objectName: "confirmNoShow"
                text: "No Show"
                fill: "#757575"
                textColor: "white"
                onClicked: bookingsScreen.controller.confirmNoShow()
            }
            Button {
                objectName: "cancelNoShow"
                flat: true
                text: "Cancel"
                onClicked: bookingsScreen.controller.cancelNoShow()
            }
        }
    }
}
