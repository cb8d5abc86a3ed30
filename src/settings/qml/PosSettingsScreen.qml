pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Settings
import Brelvo.Delivery
import Brelvo.CallerId

// "POS Settings": this PC's selling-screen look and behaviour switches.
// Everything shown is read from the controller; the page keeps no state.
Rectangle {
    id: screen
    required property PosSettingsController controller
    required property CloudKitchenCardController cloudKitchen
    required property CallerIdCardController callerId
    readonly property bool wide: screen.width >= 1024
    readonly property color accent: "#FF6F00"
    signal categoryLayoutRequested()

    color: TC.page
    Material.accent: screen.accent
    Component.onCompleted: screen.controller.loadCategoryRows()

    Item {
        id: header
        width: parent.width
        height: 76
        Column {
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Label {
                text: "POS Settings"
                color: TC.text1
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
            Label {
                text: "Customize your POS screen appearance"
                color: TC.text2
                font.pixelSize: 13
            }
        }
        FilledButton {
            objectName: "saveChanges"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            text: "Save Changes"
            enabled: screen.controller.hasUnsavedChanges
            onClicked: screen.controller.saveSettings(screen)
        }
    }

    Flickable {
        id: list
        objectName: "settingsScroll"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        x: 0
        width: screen.wide ? Math.min(720, screen.width - 280) : screen.width
        contentHeight: sections.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: sections
            x: 24
            y: 8
            width: list.width - 48
            spacing: 28

            PosSection {
                Layout.fillWidth: true
                title: "Primary Print Terminal"
                explanation: "Configure automatic printing and display behavior for the POS screen"
                Flow {
                    objectName: "switchCards"
                    Layout.fillWidth: true
                    spacing: 12
                    PosSwitchCard {
                        icon: "🖨"
                        title: "Enable Auto Print"
                        description: screen.controller.retail
                            ? "Auto-print receipts for online orders on this terminal, and receive online order alerts"
                            : "Auto-print receipts/KOTs for orders from Captain App, Swiggy, Zomato, and other platforms"
                        checked: screen.controller.tempAutoPrintKot
                        onToggled: on => screen.controller.setTempAutoPrintKot(on)
                    }
                    PosSwitchCard {
                        icon: "🖥"
                        title: "Dual Screen Mode"
                        description: "Show the payment QR / link on a customer-facing second monitor when a payment link or UPI QR is opened."
                        checked: screen.controller.tempDualScreen
                        onToggled: on => screen.controller.setTempDualScreen(on)
                    }
                    PosSwitchCard {
                        icon: "▣"
                        title: "Dynamic QR Display"
                        description: "Send the payment QR to an ESC/POS-style QR / customer display connected to a COM or USB-serial port."
                        checked: screen.controller.qrDisplayEnabled
                        onToggled: on => screen.controller.setQrDisplayEnabled(on)
                    }
                    PosQrPortCard {
                        objectName: "qrPortCard"
                        visible: screen.controller.qrDisplayEnabled
                        controller: screen.controller
                    }
                    PosDisplayTestCard {
                        objectName: "displayTestCard"
                        visible: screen.controller.tempDualScreen || screen.controller.qrDisplayEnabled
                        controller: screen.controller
                    }
                    PosSwitchCard {
                        icon: "▦"
                        title: "Show Item Cards"
                        description: screen.controller.retail
                            ? "Display the item card grid on the POS. Default OFF for retail (barcode workflow) — turn ON for small inventories."
                            : "Display the item card grid on the POS menu screen."
                        checked: screen.controller.tempShowMenuCards
                        onToggled: on => screen.controller.setTempShowMenuCards(on)
                    }
                    PosSwitchCard {
                        icon: "⏸"
                        title: "Show Hold Button"
                        description: "Show the Hold button on the POS menu screen. Turn OFF if this business never holds orders."
                        checked: screen.controller.showHoldButton
                        onToggled: on => screen.controller.setShowHoldButton(on)
                    }
                    PosSwitchCard {
                        icon: "✔"
                        title: "Show Place Order Button"
                        description: "Show the Place Order button in the cart. It takes the payment and saves the order without printing a bill. Turn OFF so every sale has a printed bill."
                        checked: screen.controller.showPlaceOrderButton
                        onToggled: on => screen.controller.setShowPlaceOrderButton(on)
                    }
                    PosSwitchCard {
                        icon: "⏱"
                        title: "Show Due Button"
                        visible: !screen.controller.qsrMode
                        description: "Show the Due (pay later) payment option in the cart. Turn OFF if this business never sells on credit."
                        checked: screen.controller.showDueButton
                        onToggled: on => screen.controller.setShowDueButton(on)
                    }
                    PosSwitchCard {
                        icon: "🔔"
                        title: "Online Order Sound Alert"
                        description: screen.controller.retail
                            ? "Play a repeating alert sound when new online orders arrive"
                            : "Play a repeating alert sound when Swiggy, Zomato, or other aggregator orders arrive"
                        checked: screen.controller.tempAggregatorSound
                        onToggled: on => screen.controller.setTempAggregatorSound(on)
                    }
                }
            }

            CloudKitchenSettingsCard {
                objectName: "cloudKitchenCard"
                Layout.fillWidth: true
                controller: screen.cloudKitchen
                onPairRequested: screen.cloudKitchen.openPairing()
                onUnpairRequested: unpairQuestion.ask("Disconnect Cloud Kitchen orders?",
                    "This POS will stop receiving orders for the other brands. You can connect again with a pairing code.",
                    "Keep", "Disconnect", "#B00020", false, function() { screen.cloudKitchen.disconnectDevice() })
            }
            CallerIdSettingsCard {
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                controller: screen.callerId
            }

            PosSection {
                Layout.fillWidth: true
                title: "Menu Button Style"
                explanation: "Choose how menu items are displayed on the POS screen"
                Flow {
                    Layout.fillWidth: true
                    spacing: 12
                    Repeater {
                        model: [["With Image", "Product images displayed", "with_image", "🖼"],
                            ["Without Image", "Compact text-only layout", "without_image", "Aa"]]
                        delegate: Rectangle {
                            id: style
                            required property var modelData
                            readonly property bool chosen: screen.controller.tempButtonStyle === style.modelData[2]
                            objectName: "style:" + style.modelData[2]
                            width: 300
                            height: 76
                            radius: 12
                            color: style.chosen ? Qt.rgba(1, 0.435, 0, 0.08) : TC.card
                            border.color: style.chosen ? screen.accent : TC.border
                            border.width: style.chosen ? 2 : 1
                            RowLayout {
                                anchors.fill: parent
                                anchors.margins: 14
                                spacing: 12
                                Rectangle {
                                    width: 18
                                    height: 18
                                    radius: 9
                                    border.color: style.chosen ? screen.accent : TC.text2
                                    border.width: 2
                                    color: "transparent"
                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 8
                                        height: 8
                                        radius: 4
                                        color: screen.accent
                                        visible: style.chosen
                                    }
                                }
                                Text {
                                    text: style.modelData[3]
                                    color: TC.text1
                                    font.pixelSize: 20
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        text: style.modelData[0]
                                        color: TC.text1
                                        font.pixelSize: 15
                                        font.weight: Font.DemiBold
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: style.modelData[1]
                                        color: TC.text2
                                        font.pixelSize: 12
                                        maximumLineCount: 2
                                        wrapMode: Text.WordWrap
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: screen.controller.setTempButtonStyle(style.modelData[2])
                            }
                        }
                    }
                }
            }

            PosSection {
                Layout.fillWidth: true
                title: "Items Per Row"
                explanation: "Fit more items on screen by increasing the column count. Auto adjusts to screen size and button style."
                ListView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44
                    orientation: ListView.Horizontal
                    spacing: 8
                    clip: true
                    model: [0, 3, 4, 5, 6, 7, 8]
                    delegate: Rectangle {
                        id: choice
                        required property int modelData
                        readonly property bool chosen: screen.controller.tempGridColumns === choice.modelData
                        objectName: "columns:" + choice.modelData
                        width: choice.modelData === 0 ? 72 : 52
                        height: 44
                        radius: 10
                        color: choice.chosen ? screen.accent : TC.card
                        border.color: choice.chosen ? screen.accent : TC.border
                        Label {
                            anchors.centerIn: parent
                            text: choice.modelData === 0 ? "Auto" : String(choice.modelData)
                            color: choice.chosen ? "white" : TC.text1
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: screen.controller.setTempGridColumns(choice.modelData)
                        }
                    }
                }
            }

            PosSection {
                Layout.fillWidth: true
                title: "Category Layout"
                explanation: "Show categories as a side list, a top strip, or both, and drag them into the order this device should use."
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    Button {
                        objectName: "categoryLayoutButton"
                        text: "Category Layout"
                        onClicked: screen.categoryLayoutRequested()
                    }
                    Label {
                        objectName: "layoutSummary"
                        Layout.fillWidth: true
                        text: screen.controller.categoryLayoutSummary
                        color: TC.text2
                        font.pixelSize: 14
                    }
                }
            }

            PosSection {
                Layout.fillWidth: true
                title: "Category Visibility"
                explanation: "Hide categories not sold at this counter. Hidden categories disappear from this device's menu only."
                Label {
                    visible: screen.controller.categoriesLoading
                    text: "Loading categories..."
                    color: TC.text2
                }
                Label {
                    objectName: "noCategories"
                    visible: !screen.controller.categoriesLoading && screen.controller.categoryRows.length === 0
                    text: "No categories loaded yet."
                    color: TC.text2
                }
                Rectangle {
                    objectName: "visibilityCard"
                    visible: !screen.controller.categoriesLoading && screen.controller.categoryRows.length > 0
                    Layout.fillWidth: true
                    Layout.maximumWidth: 720
                    implicitWidth: 720
                    implicitHeight: rows.implicitHeight
                    radius: 12
                    color: TC.card
                    border.color: TC.border
                    Column {
                        id: rows
                        width: parent.width
                        Repeater {
                            model: screen.controller.categoryRows
                            delegate: Item {
                                id: category
                                required property var modelData
                                required property int index
                                readonly property bool hidden: screen.controller.hiddenCategoryIds.indexOf(category.modelData.key) >= 0
                                objectName: "category:" + category.modelData.key
                                width: rows.width
                                height: 60
                                Column {
                                    x: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 100
                                    Label {
                                        width: parent.width
                                        text: category.modelData.name
                                        color: TC.text1
                                        font.pixelSize: 15
                                        elide: Text.ElideRight
                                    }
                                    Label {
                                        text: category.hidden ? "Hidden on this device" : "Visible on this device"
                                        color: category.hidden ? "#B00020" : TC.text2
                                        font.pixelSize: 12
                                    }
                                }
                                Switch {
                                    anchors.right: parent.right
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    checked: !category.hidden
                                    onToggled: screen.controller.toggleCategoryHidden(category.modelData.key)
                                }
                                Rectangle {
                                    visible: category.index > 0
                                    width: parent.width
                                    height: 1
                                    color: TC.border
                                }
                            }
                        }
                    }
                }
            }

            PosPreview {
                objectName: "previewInList"
                visible: !screen.wide
                Layout.fillWidth: true
                controller: screen.controller
            }
        }
    }

    PosPreview {
        objectName: "previewBeside"
        visible: screen.wide
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.left: list.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 24
        controller: screen.controller
    }

    CloudKitchenPairDialog {
        anchors.fill: parent
        controller: screen.cloudKitchen
    }
    DeliveryQuestionDialog {
        id: unpairQuestion
        anchors.fill: parent
    }

    // The result of "Save Changes"; OK closes it.
    Rectangle {
        objectName: "resultDialog"
        anchors.fill: parent
        visible: screen.controller.dialogTitle !== ""
        color: Qt.rgba(0, 0, 0, 0.4)
        MouseArea {
            anchors.fill: parent
        }
        Rectangle {
            anchors.centerIn: parent
            width: 420
            height: dialogBody.implicitHeight + 48
            radius: 14
            color: TC.card
            ColumnLayout {
                id: dialogBody
                x: 24
                y: 24
                width: parent.width - 48
                spacing: 14
                Label {
                    text: screen.controller.dialogTitle
                    color: TC.text1
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "resultText"
                    Layout.fillWidth: true
                    text: screen.controller.dialogText
                    color: TC.text1
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
                Button {
                    objectName: "resultOk"
                    Layout.alignment: Qt.AlignRight
                    text: "OK"
                    flat: true
                    onClicked: screen.controller.closeDialog()
                }
            }
        }
    }
}
