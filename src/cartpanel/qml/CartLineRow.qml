pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.CartPanel

// One line of the cart: kind badges, name, quantity controls and amount;
// the customisation rows, retail chips, sweet-box contents, cooking
// instruction and salon served-by chip under it. Everything it shows comes
// from CartLineActions.view of the line. The weight text, the instruction
// and the served-by chip ask for their dialogs, which the panel owns: a row
// may be made again while one is open.
Rectangle {
    id: row
    required property var line
    required property int index
    readonly property var view: CartLineActions.view(row.line)
    readonly property string key: row.line.key || ""
    readonly property color accent: "#FF6F00"

    signal weightTapped(string key)
    signal instructionTapped(string key)
    signal servedByTapped(string key)

    objectName: "cartLine_" + index
    width: parent ? parent.width : implicitWidth
    implicitWidth: 420
    implicitHeight: body.implicitHeight + 14
    color: index % 2 === 0 ? TC.card : TC.chip

    component Badge: Rectangle {
        id: badge
        property string label
        property color tint
        implicitWidth: badgeText.implicitWidth + 10
        implicitHeight: 18
        radius: 4
        color: Qt.lighter(badge.tint, 1.85)
        border.color: badge.tint
        Label {
            id: badgeText
            anchors.centerIn: parent
            text: badge.label
            font.pixelSize: 10
            font.weight: Font.Bold
            color: badge.tint
        }
    }

    component QuantityButton: Rectangle {
        id: button
        property string glyph
        property bool danger: false
        property bool enabledButton: true
        signal pressed
        width: 28
        height: 28
        radius: 6
        readonly property color tone: !enabledButton ? TC.text3 : danger ? "#E53935" : row.accent
        color: Qt.lighter(button.tone, 1.9)
        border.color: button.tone
        Label {
            anchors.centerIn: parent
            text: button.glyph
            font.pixelSize: 15
            font.weight: Font.Bold
            color: button.tone
        }
        MouseArea {
            anchors.fill: parent
            enabled: button.enabledButton
            onClicked: button.pressed()
        }
    }

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ColumnLayout {
                id: nameColumn
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                Layout.alignment: Qt.AlignTop
                spacing: 3
                Flow {
                    Layout.fillWidth: true
                    spacing: 4
                    Badge {
                        objectName: "returnBadge"
                        visible: row.view.isReturn === true
                        label: "RETURN"
                        tint: "#C62828"
                    }
                    Badge {
                        objectName: "boxBadge"
                        visible: row.view.isSweetBox === true
                        label: "BOX"
                        tint: "#6A1B9A"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: CartLineActions.openSweetBoxComposer(row.key)
                        }
                    }
                    Badge {
                        objectName: "openBadge"
                        visible: row.view.isOpenItem === true
                        label: "OPEN"
                        tint: "#1565C0"
                    }
                    Label {
                        objectName: "kitchenIcon"
                        visible: row.view.sentToKitchen === true
                        text: "\u{1F37D}"
                        font.pixelSize: 13
                        color: "#2E7D32"
                    }
                    Label {
                        id: lineName
                        objectName: "cartLineName"
                        // The text's own width, not implicitWidth: a wrapped
                        // label's implicitWidth follows its width.
                        // The column's width: the Flow's own follows its
                        // children, so bounding by it kept the name at 0.
                        width: Math.min(Math.ceil(nameMetrics.advanceWidth), nameColumn.width)
                        text: row.view.name || row.line.name || ""
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: TC.text1
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        TextMetrics {
                            id: nameMetrics
                            font: lineName.font
                            text: lineName.text
                        }
                    }
                    SpiceLevelIndicator {
                        level: row.view.spiceLevel || 0
                        size: 10
                    }
                }
                Label {
                    objectName: "freeItemNote"
                    visible: row.view.isReward === true
                    text: "Free Item"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: "#2E7D32"
                }
                Flow {
                    Layout.fillWidth: true
                    visible: (row.view.chips || []).length > 0
                    spacing: 4
                    Repeater {
                        model: row.view.chips || []
                        delegate: Rectangle {
                            id: chip
                            required property var modelData
                            objectName: "retailChip_" + chip.modelData.kind
                            implicitWidth: chipText.implicitWidth + 10
                            implicitHeight: 18
                            radius: 9
                            color: chip.modelData.kind === "hsn" ? "#ECEFF1" : "#E8F5E9"
                            Label {
                                id: chipText
                                anchors.centerIn: parent
                                text: chip.modelData.text
                                font.pixelSize: 10
                                font.weight: Font.Bold
                                color: chip.modelData.kind === "hsn" ? "#455A64" : "#2E7D32"
                            }
                        }
                    }
                }
            }

            Row {
                Layout.preferredWidth: 130
                Layout.alignment: Qt.AlignTop
                spacing: 4
                QuantityButton {
                    objectName: "deleteButton"
                    glyph: "\u2715"
                    danger: true
                    enabledButton: row.view.isReward !== true
                    onPressed: CartLineActions.remove(row.key)
                }
                QuantityButton {
                    objectName: "minusButton"
                    glyph: "\u2212"
                    enabledButton: row.view.isReward !== true
                    onPressed: CartLineActions.decrement(row.key)
                }
                Label {
                    objectName: "cartLineQuantity"
                    width: 30
                    height: 28
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: row.view.quantityText || ""
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: TC.text1
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                }
                QuantityButton {
                    objectName: "plusButton"
                    glyph: "+"
                    enabledButton: row.view.isReward !== true
                    onPressed: CartLineActions.increment(row.key)
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: 2
                Label {
                    objectName: "cartLineAmount"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    text: row.view.amountText || ""
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: TC.text1
                }
                Label {
                    id: weightLabel
                    objectName: "weightText"
                    Layout.fillWidth: true
                    visible: row.view.isWeighed === true
                    horizontalAlignment: Text.AlignRight
                    text: "\u2696 " + (row.view.weightText || "") + " \u270E"
                    font.pixelSize: 12
                    color: row.accent
                    MouseArea {
                        anchors.fill: parent
                        onClicked: row.weightTapped(row.key)
                    }
                }
            }
        }

        Repeater {
            model: row.view.rows || []
            delegate: RowLayout {
                id: custom
                required property var modelData
                required property int index
                objectName: "customRow_" + custom.index
                Layout.fillWidth: true
                spacing: 6
                Rectangle {
                    visible: custom.modelData.label !== ""
                    implicitWidth: customLabel.implicitWidth + 8
                    implicitHeight: 16
                    radius: 3
                    color: TC.divider
                    Label {
                        id: customLabel
                        anchors.centerIn: parent
                        text: custom.modelData.label
                        font.pixelSize: 9
                        color: TC.text2
                    }
                }
                Label {
                    objectName: "customRowText"
                    Layout.fillWidth: true
                    text: custom.modelData.text
                    font.pixelSize: 12
                    color: TC.text1
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "customRowPrice"
                    visible: custom.modelData.price !== ""
                    text: custom.modelData.price
                    font.pixelSize: 12
                    color: row.accent
                }
            }
        }

        Rectangle {
            objectName: "sweetBoxPanel"
            Layout.fillWidth: true
            visible: row.view.isSweetBox === true
            implicitHeight: boxColumn.implicitHeight + 10
            radius: 6
            color: "#F3E5F5"
            ColumnLayout {
                id: boxColumn
                anchors.fill: parent
                anchors.margins: 5
                spacing: 2
                Repeater {
                    model: row.view.boxItems || []
                    delegate: RowLayout {
                        id: boxItem
                        required property var modelData
                        Layout.fillWidth: true
                        Label {
                            text: "\u2022"
                            color: "#6A1B9A"
                        }
                        Label {
                            Layout.fillWidth: true
                            text: boxItem.modelData.name
                            font.pixelSize: 12
                            elide: Text.ElideRight
                        }
                        Label {
                            text: boxItem.modelData.qty
                            font.pixelSize: 12
                            color: TC.text2
                        }
                    }
                }
                Label {
                    objectName: "packagingText"
                    visible: text !== ""
                    text: row.view.packagingText || ""
                    font.pixelSize: 11
                    color: TC.text2
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    text: "tap to edit"
                    font.pixelSize: 10
                    font.italic: true
                    color: TC.icon
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: CartLineActions.openSweetBoxComposer(row.key)
            }
        }

        RowLayout {
            objectName: "instructionRow"
            Layout.fillWidth: true
            visible: row.view.showInstruction === true
            spacing: 6
            Label {
                text: "\u{1F4DD}"
                font.pixelSize: 11
                color: row.view.instruction ? row.accent : TC.icon
            }
            Label {
                objectName: "instructionText"
                Layout.fillWidth: true
                text: row.view.instruction || "Add cooking instructions"
                font.pixelSize: 12
                font.italic: !row.view.instruction
                color: row.view.instruction ? TC.text1 : TC.icon
                elide: Text.ElideRight
            }
            Label {
                text: "\u270E"
                font.pixelSize: 12
                color: TC.icon
            }
            TapHandler {
                onTapped: row.instructionTapped(row.key)
            }
        }

        RowLayout {
            objectName: "servedByChip"
            Layout.fillWidth: true
            visible: row.view.showServedBy === true
            spacing: 6
            Label {
                text: "\u{1F464}"
                font.pixelSize: 11
                color: row.view.servedByText ? row.accent : TC.icon
            }
            Label {
                objectName: "servedByText"
                Layout.fillWidth: true
                text: row.view.servedByText || "Assign stylist"
                font.pixelSize: 12
                font.italic: !row.view.servedByText
                color: row.view.servedByText ? TC.text1 : TC.icon
                elide: Text.ElideRight
            }
            Label {
                text: "\u270E"
                font.pixelSize: 12
                color: TC.icon
            }
            TapHandler {
                onTapped: row.servedByTapped(row.key)
            }
        }
    }
}
