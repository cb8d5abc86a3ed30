pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls

// "Payment Integrations": the integrations the terminal knows by name and
// how one is configured. An information page: nothing on it changes.
Rectangle {
    id: screen
    objectName: "paymentSettingsScreen"
    color: TC.chip

    ListModel {
        id: integrations
        ListElement { name: "Pine Labs"; description: "Card payment terminal"; icon: "\u{1F4B3}"; status: "Not Configured" }
        ListElement { name: "Razorpay"; description: "Online payment gateway"; icon: "\u{1F310}"; status: "Not Configured" }
        ListElement { name: "Stripe"; description: "Digital payment platform"; icon: "\u{1F4B8}"; status: "Not Configured" }
        ListElement { name: "Card Terminals"; description: "Physical payment devices"; icon: "\u{1F4DF}"; status: "Not Configured" }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: page.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: page
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12

            Label {
                objectName: "integrationsHeading"
                text: "Payment Integrations"
                font.pixelSize: 22
                font.weight: Font.Bold
                color: TC.text1
            }

            Repeater {
                model: integrations
                delegate: Rectangle {
                    id: card
                    required property int index
                    required property string name
                    required property string description
                    required property string icon
                    required property string status
                    objectName: "integrationCard_" + card.index
                    Layout.fillWidth: true
                    implicitHeight: 76
                    radius: 12
                    color: TC.card
                    border.color: TC.border

                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 14
                        Rectangle {
                            implicitWidth: 48
                            implicitHeight: 48
                            radius: 10
                            color: TC.tint
                            Label {
                                anchors.centerIn: parent
                                text: card.icon
                                font.pixelSize: 22
                                color: "#FF6F00"
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "integrationName"
                                Layout.fillWidth: true
                                text: card.name
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                color: TC.text1
                            }
                            Label {
                                Layout.fillWidth: true
                                text: card.description
                                font.pixelSize: 13
                                color: TC.text2
                            }
                        }
                        Label {
                            objectName: "integrationStatus"
                            text: card.status
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: "#FF6F00"
                        }
                    }
                }
            }

            Label {
                Layout.topMargin: 12
                text: "How to Configure"
                font.pixelSize: 18
                font.weight: Font.Bold
                color: TC.text1
            }
            Repeater {
                model: [
                    "1. Select the payment integration you want to configure.",
                    "2. Follow the provided instructions carefully.",
                    "3. Obtain necessary API keys or credentials.",
                    "4. Enter the details in the configuration screen."
                ]
                delegate: Label {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    font.pixelSize: 14
                    color: TC.text1
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
