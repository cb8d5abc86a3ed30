pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Delivery

// The delivery partner's quotes for one order as they arrive; a tap
// outside closes it.
Item {
    id: dialog
    required property DeliveryOrdersController controller
    readonly property CourierQuotesSession session: dialog.controller.quotesDialog as CourierQuotesSession
    visible: dialog.session !== null

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            onClicked: dialog.controller.closeQuotesDialog()
        }
    }
    Rectangle {
        objectName: "quotesCard"
        anchors.centerIn: parent
        width: Math.min(520, dialog.width - 48)
        height: Math.min(content.implicitHeight + 40, dialog.height - 32)
        radius: 16
        color: TC.card
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12
            Label {
                text: "Courier quotes"
                color: TC.text1
                font.pixelSize: 19
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                text: "The delivery partner asks its connected couriers. Quotes appear as they arrive."
                color: TC.text2
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "quotesEmpty"
                visible: dialog.session !== null && dialog.session.emptyText !== ""
                text: dialog.session ? dialog.session.emptyText : ""
                color: TC.text2
                font.pixelSize: 13
            }
            Repeater {
                model: dialog.session ? dialog.session.quotes : []
                delegate: Rectangle {
                    id: quote
                    required property var modelData
                    required property int index
                    objectName: "quote:" + quote.modelData.carrier
                    Layout.fillWidth: true
                    implicitHeight: quoteRow.implicitHeight + 20
                    radius: 10
                    color: "transparent"
                    border.width: quote.modelData.accepted ? 2 : 1
                    border.color: quote.modelData.accepted ? "#2196F3" : TC.border
                    RowLayout {
                        id: quoteRow
                        anchors.fill: parent
                        anchors.margins: 10
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                text: quote.modelData.carrier
                                color: TC.text1
                                font.pixelSize: 14
                                font.bold: true
                            }
                            Label {
                                visible: quote.modelData.pickup !== ""
                                text: quote.modelData.pickup
                                color: TC.text2
                                font.pixelSize: 12
                            }
                            Label {
                                visible: quote.modelData.dropoff !== ""
                                text: quote.modelData.dropoff
                                color: TC.text2
                                font.pixelSize: 12
                            }
                        }
                        ColumnLayout {
                            spacing: 4
                            Label {
                                objectName: "quoteFee"
                                Layout.alignment: Qt.AlignRight
                                text: quote.modelData.fee
                                color: TC.text1
                                font.pixelSize: 15
                                font.bold: true
                            }
                            Label {
                                visible: quote.modelData.accepted === true
                                Layout.alignment: Qt.AlignRight
                                text: "Chosen"
                                color: "#2196F3"
                                font.pixelSize: 13
                                font.bold: true
                            }
                            DeliveryTextButton {
                                objectName: "chooseQuote"
                                visible: quote.modelData.accepted !== true
                                Layout.alignment: Qt.AlignRight
                                text: quote.modelData.booking ? "Booking…" : "Choose"
                                enabled: dialog.session !== null && !dialog.session.accepting
                                textColor: "#FF6F00"
                                onClicked: dialog.session.choose(quote.index)
                            }
                        }
                    }
                }
            }
            Label {
                objectName: "quotesError"
                Layout.fillWidth: true
                visible: dialog.session !== null && dialog.session.error !== ""
                text: dialog.session ? dialog.session.error : ""
                color: "#D32F2F"
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            DeliveryTextButton {
                objectName: "quotesClose"
                Layout.alignment: Qt.AlignRight
                text: "Close"
                outlined: false
                onClicked: dialog.controller.closeQuotesDialog()
            }
        }
    }
}
