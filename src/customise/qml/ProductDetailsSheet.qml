pragma ComponentBehavior: Bound

import QtQuick
import Brelvo.Shell
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Customise

// "Product Details": picture, name, price, type, spice, status, sizes and
// description of one product. It changes nothing.
Rectangle {
    id: sheet
    objectName: "productDetailsSheet"

    required property ProductDetails details
    signal closeRequested()

    color: TC.card
    radius: 16

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: "Product Details"
                font.pixelSize: 22
                font.bold: true
                color: TC.text1
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "detailsClose"
                text: "✕  Close"
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: sheet.closeRequested()
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: parent.width
                spacing: 16
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 20
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        width: 180; height: 180
                        radius: 12
                        color: TC.tint
                        clip: true
                        Image {
                            id: picture
                            anchors.fill: parent
                            source: Pictures.source(sheet.details.cover ?? "")
                            sourceSize.width: 360
                            sourceSize.height: 360
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                        // The platter stand-in while there is no picture.
                        Label {
                            anchors.centerIn: parent
                            visible: picture.status !== Image.Ready
                            text: "🍽️"
                            font.pixelSize: 72
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 8
                        Repeater {
                            model: sheet.details.rows
                            delegate: RowLayout {
                                id: detail
                                required property var modelData
                                spacing: 0
                                Label {
                                    Layout.preferredWidth: 120
                                    text: detail.modelData.label
                                    color: TC.text2
                                    font.pixelSize: 15
                                }
                                Label {
                                    objectName: "detail_" + detail.modelData.label
                                    text: " : " + detail.modelData.value
                                    font.pixelSize: 15
                                    font.bold: detail.modelData.tone.length > 0
                                    color: detail.modelData.tone === "good" ? "#2E7D32"
                                         : detail.modelData.tone === "bad" ? "#D32F2F" : "#1A1A1A"
                                }
                            }
                        }
                        Label {
                            visible: sheet.details.showSizes
                            text: "Available Sizes"
                            font.bold: true
                            font.pixelSize: 15
                            color: TC.text1
                        }
                        Flow {
                            Layout.fillWidth: true
                            visible: sheet.details.showSizes
                            spacing: 8
                            Repeater {
                                model: sheet.details.sizeChips
                                delegate: Rectangle {
                                    id: chip
                                    required property string modelData
                                    implicitWidth: chipText.implicitWidth + 20
                                    implicitHeight: 30
                                    radius: 15
                                    color: TC.tint
                                    border.color: "#FFB74D"
                                    Label {
                                        id: chipText
                                        anchors.centerIn: parent
                                        text: chip.modelData
                                        color: "#E65100"
                                    }
                                }
                            }
                        }
                    }
                }
                Label {
                    visible: sheet.details.description.length > 0
                    text: "Description"
                    font.bold: true
                    font.pixelSize: 15
                    color: TC.text1
                }
                Rectangle {
                    Layout.fillWidth: true
                    visible: sheet.details.description.length > 0
                    implicitHeight: descriptionText.implicitHeight + 24
                    radius: 8
                    color: TC.card
                    border.color: TC.border
                    Label {
                        id: descriptionText
                        anchors.fill: parent
                        anchors.margins: 12
                        text: sheet.details.description
                        wrapMode: Text.WordWrap
                        color: TC.text1
                    }
                }
            }
        }
    }
}
