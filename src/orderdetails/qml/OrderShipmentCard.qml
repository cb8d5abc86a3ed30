pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.OrderDetails
import Brelvo.Orders as Orders

// "Shipment": the courier choices of a delivery order not booked yet, or
// the booked shipment with its tracking and cancel.
Rectangle {
    id: shipment
    required property OrderCourierCard courier
    readonly property var card: shipment.courier.card
    readonly property string state: shipment.card.state ?? ""
    objectName: "shipmentCard"
    implicitHeight: body.implicitHeight + 40
    radius: 16
    color: TC.card
    border.color: TC.border

    ColumnLayout {
        id: body
        x: 20
        y: 20
        width: shipment.width - 40
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                text: "\u{1F69A}"
                color: "#FF6F00"
                font.pixelSize: 20
            }
            Text {
                Layout.fillWidth: true
                text: "Shipment"
                color: TC.text1
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            OrderMark {
                objectName: "shipmentBadge"
                visible: shipment.state === "booked"
                text: shipment.card.badge ? shipment.card.badge.text : ""
                tone: shipment.card.badge ? shipment.card.badge.color : "#757575"
            }
        }

        // ---- not booked
        Text {
            visible: shipment.state !== "booked"
            text: "No shipment booked yet."
            color: TC.text2
            font.pixelSize: 14
        }
        RowLayout {
            objectName: "ratesLoading"
            visible: shipment.state === "loading"
            spacing: 8
            Spinner {
                size: 16
            }
            Text {
                text: "Fetching courier rates\u2026"
                color: TC.text2
                font.pixelSize: 13
            }
        }
        Text {
            objectName: "ratesError"
            visible: shipment.state === "error"
            Layout.fillWidth: true
            text: shipment.card.ratesError ?? ""
            color: "#E53935"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Orders.OrderCourierButton {
            objectName: "ratesRetry"
            visible: shipment.state === "error"
            text: "Retry"
            onClicked: shipment.courier.retry()
        }
        Orders.OrderCourierButton {
            objectName: "bookDelivery"
            visible: shipment.state === "plain"
            text: shipment.card.plainText ?? "Book Delivery"
            busy: shipment.card.booking === true
            enabled: shipment.card.booking !== true
            onClicked: shipment.courier.bookPlain()
        }
        CourierGroup {
            objectName: "standardCouriers"
            heading: "Standard Delivery"
            group: "normal"
            controls: shipment.state === "choices" ? (shipment.card.standard ?? []) : []
        }
        CourierGroup {
            objectName: "hyperlocalCouriers"
            heading: "Hyperlocal Delivery"
            group: "hyperlocal"
            controls: shipment.state === "choices" ? (shipment.card.hyperlocal ?? []) : []
        }
        Text {
            objectName: "bookError"
            visible: shipment.state !== "booked" && (shipment.card.bookError ?? "") !== ""
            Layout.fillWidth: true
            text: shipment.card.bookError ?? ""
            color: "#E53935"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        // ---- booked
        Repeater {
            model: shipment.state === "booked" ? shipment.card.rows : []
            delegate: Item {
                id: shipRow
                required property var modelData
                objectName: "shipmentRow:" + shipRow.modelData.label
                Layout.fillWidth: true
                implicitHeight: Math.max(rowLabel.implicitHeight, rowValue.implicitHeight)
                Text {
                    id: rowLabel
                    width: parent.width * 0.4
                    text: shipRow.modelData.label
                    color: TC.text2
                    font.pixelSize: 14
                }
                Row {
                    id: rowValue
                    anchors.right: parent.right
                    spacing: 6
                    Text {
                        objectName: "value"
                        visible: shipRow.modelData.kind !== "pending"
                        anchors.verticalCenter: parent.verticalCenter
                        text: shipRow.modelData.value
                        color: TC.text1
                        font.pixelSize: 14
                        font.weight: shipRow.modelData.kind === "awb" ? Font.Bold : Font.DemiBold
                    }
                    OrderMark {
                        objectName: "awbPending"
                        visible: shipRow.modelData.kind === "pending"
                        text: shipRow.modelData.value
                        tone: "#FF9800"
                    }
                    Text {
                        objectName: "copyAwb"
                        visible: shipRow.modelData.kind === "awb"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u{1F4CB}"
                        font.pixelSize: 14
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: shipment.courier.copyAwb()
                        }
                    }
                }
            }
        }
        Flow {
            visible: shipment.state === "booked"
            Layout.fillWidth: true
            spacing: 8
            Orders.OrderCourierButton {
                objectName: "trackShipment"
                visible: shipment.card.canTrack === true
                text: "Track"
                tone: "#1E88E5"
                onClicked: shipment.courier.track()
            }
            Orders.OrderCourierButton {
                objectName: "refreshTracking"
                text: "Refresh"
                tone: "#616161"
                onClicked: shipment.courier.refresh()
            }
            Orders.OrderCourierButton {
                objectName: "cancelDelivery"
                visible: shipment.card.canCancel === true
                text: shipment.card.cancelText ?? "Cancel Delivery"
                tone: "#E53935"
                busy: shipment.card.cancelling === true
                enabled: shipment.card.cancelling !== true
                onClicked: shipment.courier.askCancel()
            }
        }
        Text {
            objectName: "cancelError"
            visible: shipment.state === "booked" && (shipment.card.cancelError ?? "") !== ""
            Layout.fillWidth: true
            text: shipment.card.cancelError ?? ""
            color: "#E53935"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Rectangle {
            objectName: "recentActivity"
            visible: shipment.state === "booked" && activityRepeater.count > 0
            Layout.fillWidth: true
            implicitHeight: activityColumn.implicitHeight + 24
            radius: 10
            color: TC.chip
            Column {
                id: activityColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                Text {
                    text: "Recent Activity"
                    color: TC.text1
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Repeater {
                    id: activityRepeater
                    model: shipment.state === "booked" ? shipment.card.activities : []
                    delegate: Item {
                        id: activity
                        required property var modelData
                        required property int index
                        objectName: "activity:" + activity.index
                        width: activityColumn.width
                        height: activityText.implicitHeight
                        Rectangle {
                            y: 5
                            width: 8
                            height: 8
                            radius: 4
                            color: "#FF6F00"
                        }
                        Column {
                            id: activityText
                            x: 16
                            width: parent.width - 16 - activityDate.implicitWidth - 8
                            Text {
                                objectName: "activityText"
                                width: parent.width
                                text: activity.modelData.text
                                color: TC.text1
                                font.pixelSize: 13
                                wrapMode: Text.Wrap
                            }
                            Text {
                                visible: activity.modelData.location !== ""
                                width: parent.width
                                text: activity.modelData.location
                                color: TC.text3
                                font.pixelSize: 11
                                elide: Text.ElideRight
                            }
                        }
                        Text {
                            id: activityDate
                            anchors.right: parent.right
                            text: activity.modelData.date
                            color: TC.text3
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }
    }

    component CourierGroup: ColumnLayout {
        id: group
        property string heading
        property string group
        property var controls: []
        visible: group.controls.length > 0
        Layout.fillWidth: true
        spacing: 8
        Text {
            text: group.heading
            color: TC.text2
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: group.controls
                delegate: Orders.OrderCourierButton {
                    required property var modelData
                    required property int index
                    objectName: group.group + "Courier:" + index
                    text: modelData.label
                    busy: modelData.busy
                    enabled: modelData.enabled
                    onClicked: shipment.courier.chooseCourier(group.group, index)
                }
            }
        }
    }

    component OrderMark: Rectangle {
        id: mark
        property string text
        property color tone: "#757575"
        implicitWidth: markText.implicitWidth + 16
        implicitHeight: markText.implicitHeight + 8
        radius: implicitHeight / 2
        color: Qt.rgba(mark.tone.r, mark.tone.g, mark.tone.b, 0.12)
        Text {
            id: markText
            objectName: "markText"
            anchors.centerIn: parent
            text: mark.text
            color: mark.tone
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
