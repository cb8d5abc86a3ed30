pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Shell
import Brelvo.Peripherals

// The weight capture panel of a product sold by weight or volume: typed,
// quick-selected or from the scale, priced as the weight changes.
Rectangle {
    id: panel
    required property WeightProductPanelController controller
    readonly property color accent: "#FF6F00"

    objectName: "weightProductPanel"
    // Its own Material colours, whatever hosts it: the theme's mode, the brand accent.
    Material.theme: TC.isDark ? Material.Dark : Material.Light
    Material.accent: panel.accent
    color: TC.card
    radius: 14

    Component.onCompleted: panel.controller.opened()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        // Header
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                objectName: "weightPanelClose"
                width: 32
                height: 32
                radius: 16
                color: TC.page
                Label {
                    anchors.centerIn: parent
                    text: "\u2715"
                    color: TC.text2
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: panel.controller.close()
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "weightPanelName"
                    Layout.fillWidth: true
                    text: panel.controller.productName
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: TC.text1
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    objectName: "weightPanelFlatPrice"
                    Layout.fillWidth: true
                    text: panel.controller.flatPriceText
                    font.pixelSize: 13
                    color: TC.text2
                    elide: Text.ElideRight
                }
            }
        }

        // Enter Weight
        Label {
            text: "Enter Weight"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: TC.text1
        }
        Label {
            objectName: "weightPanelHelper"
            Layout.fillWidth: true
            text: panel.controller.helperText
            font.pixelSize: 12
            color: TC.text2
            wrapMode: Text.WordWrap
        }
        Label {
            text: "Weight"
            font.pixelSize: 11
            color: "#9E9E9E"
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                id: field
                objectName: "weightPanelField"
                Layout.fillWidth: true
                placeholderText: panel.controller.hintText
                text: panel.controller.fieldText
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9.]*/ }
                font.pixelSize: 16
                onTextEdited: panel.controller.fieldText = field.text
            }
            Label {
                text: panel.controller.displayUnit
                font.pixelSize: 14
                color: TC.text2
            }
        }
        Label {
            text: "Quick Select Weight:"
            font.pixelSize: 13
            color: TC.text1
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: panel.controller.quickChoices
                delegate: Rectangle {
                    id: choice
                    required property var modelData
                    objectName: "quickSelect" + choice.modelData.label
                    Layout.fillWidth: true
                    implicitHeight: 56
                    radius: 8
                    color: choice.modelData.selected ? panel.accent : (TC.isDark ? "#33240F" : "#FFF3E0")
                    border.color: panel.accent
                    border.width: choice.modelData.selected ? 2 : 1
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: choice.modelData.label
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: choice.modelData.selected ? "#FFFFFF" : (TC.isDark ? "#FFB74D" : "#E65100")
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: choice.modelData.priceText
                            font.pixelSize: 11
                            color: choice.modelData.selected ? "#FFFFFF" : TC.text2
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: panel.controller.quickSelect(choice.modelData.value)
                    }
                }
            }
        }

        // Integrated Weighing Scale
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: scaleColumn.implicitHeight + 20
            radius: 8
            color: TC.isDark ? TC.chip : "#FAFAFA"
            border.color: TC.border
            ColumnLayout {
                id: scaleColumn
                anchors.fill: parent
                anchors.margins: 10
                spacing: 6
                Label {
                    text: "Integrated Weighing Scale"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: TC.text1
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        text: "\u2696"
                        font.pixelSize: 18
                        color: panel.controller.scaleConnected ? (TC.isDark ? "#81C784" : "#2E7D32") : "#9E9E9E"
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "weightPanelScaleStatus"
                            text: panel.controller.scaleConnected ? "Scale Connected" : "Scale Not Connected"
                            font.pixelSize: 13
                            color: panel.controller.scaleConnected ? (TC.isDark ? "#81C784" : "#2E7D32") : TC.text2
                        }
                        Label {
                            objectName: "weightPanelScaleWeight"
                            text: panel.controller.scaleWeightText
                            font.pixelSize: 13
                            color: TC.text1
                        }
                    }
                    FilledButton {
                        objectName: "weightPanelConnect"
                        visible: !panel.controller.scaleConnected
                        text: "Connect"
                        onClicked: panel.controller.openWeightScreen()
                    }
                }
            }
        }

        // Price summary
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: summary.implicitHeight + 20
            radius: 8
            color: TC.card
            border.color: TC.border
            ColumnLayout {
                id: summary
                anchors.fill: parent
                anchors.margins: 10
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: "Price per " + panel.controller.storageUnit
                        color: TC.text2
                    }
                    Label {
                        text: panel.controller.flatPriceAmount
                        color: TC.text1
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: "Weight"
                        color: TC.text2
                    }
                    Label {
                        objectName: "weightPanelWeight"
                        text: panel.controller.weightShown
                        color: panel.controller.weight > 0 ? TC.text1 : TC.text3
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: TC.divider
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: "Total"
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: TC.text1
                    }
                    Label {
                        objectName: "weightPanelTotal"
                        text: panel.controller.totalText
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        color: panel.accent
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        Button {
            id: addButton
            objectName: "weightPanelAdd"
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            enabled: !panel.controller.checking
            text: panel.controller.addText
            contentItem: Label {
                text: addButton.text
                color: "#FFFFFF"
                font.pixelSize: 16
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 10
                color: addButton.enabled ? panel.accent : (TC.isDark ? "#6B4A1F" : "#FFCC80")
            }
            onClicked: panel.controller.add()
        }
    }
}
