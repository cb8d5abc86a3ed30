pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Menu
import Brelvo.Shell

// The "Search orders..." box of the toolbar with its dropdown of matching
// orders; a row loads an open order into the cart or opens its details.
Item {
    id: box
    objectName: "orderSearch"
    property OrderSearchController controller: OrderSearchController {}

    implicitWidth: 220
    implicitHeight: 48

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: TC.card
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? "#FF6F00" : TC.border

        Text {
            id: icon
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2315"
            color: TC.text2
            font.pixelSize: 18
        }
        TextField {
            id: field
            objectName: "orderSearchField"
            anchors.left: icon.right
            anchors.right: clearButton.visible ? clearButton.left : parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 4
            placeholderText: "Search orders..."
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            background: null
            font.pixelSize: 14
            text: box.controller.text
            onTextEdited: box.controller.text = text
            onActiveFocusChanged: activeFocus ? box.controller.focusGained()
                                              : box.controller.focusLost()
        }
        ToolButton {
            id: clearButton
            objectName: "orderSearchClear"
            visible: box.controller.text.length > 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            text: "\u2715"
            onClicked: box.controller.clear()
        }
    }

    Connections {
        target: box.controller
        function onReleaseFocus() { field.focus = false; }
    }

    Popup {
        id: dropdown
            visible: box.controller.dropdownOpen && box.visible
        y: 50
        width: 360
        padding: 6
        closePolicy: Popup.NoAutoClose
        height: Math.min(contentColumn.implicitHeight + 12, 440)
        background: PopupFrame {
            radius: 12
            border.color: TC.border
            Rectangle {
                z: -1
                anchors.fill: parent
                anchors.topMargin: 3
                anchors.leftMargin: -1
                anchors.rightMargin: -1
                anchors.bottomMargin: -4
                radius: 13
                color: "#22000000"
            }
        }

        Flickable {
            objectName: "orderDropdown"
            anchors.fill: parent
            contentHeight: contentColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: contentColumn
                width: parent.width

                Item {
                    visible: box.controller.loading
                    width: parent.width
                    height: 48
                    Spinner {
                        anchors.centerIn: parent
                        size: 20
                    }
                }
                Text {
                    objectName: "noOrdersFound"
                    visible: !box.controller.loading && orderRows.count === 0
                    width: parent.width
                    padding: 16
                    horizontalAlignment: Text.AlignHCenter
                    text: "No orders found"
                    color: TC.text2
                    font.pixelSize: 14
                }
                Repeater {
                    // Kept by order: the next search keeps the rows of the
                    // orders it finds again, hidden while it runs.
                    model: KeyedRowsModel {
                        id: orderRows
                        keyField: "key"
                        rows: box.controller.results
                    }
                    delegate: OrderSearchRowView {
                        id: found
                        required property var row
                        required property int index
                        objectName: "orderRow_" + index
                        visible: !box.controller.loading
                        width: contentColumn.width
                        order: found.row
                        onTapped: box.controller.tapRow(found.index)
                    }
                }
            }
        }
    }

    Popup {
        id: progress
            visible: box.controller.loadingOrder
        parent: Overlay.overlay
        modal: true
        closePolicy: Popup.NoAutoClose
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        padding: 24
        background: PopupFrame {
            radius: 12
        }
        Row {
            objectName: "orderLoadingDialog"
            spacing: 14
            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                size: 22
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Loading order..."
                color: TC.text1
                font.pixelSize: 15
            }
        }
    }
}
