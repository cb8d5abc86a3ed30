import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.CartPanel

// The selling screen's cart column: header, selectors, delivery address,
// the lines (or the empty view) and the footer for the action area. The
// selectors, the line, the pricing section and the action area are slots
// their own screens fill.
Rectangle {
    id: panel
    required property CartPanelController controller
    property Component customerSelector: null
    property Component orderTypeSelector: null
    property Component lineDelegate: defaultLine
    // The pricing rows: the section built in from this controller, unless
    // a pricingSection component replaces it.
    property PricingSectionController pricing: null
    property Component pricingSection: null
    property Component footerContent: null

    objectName: "cartPanel"
    color: TC.card
    implicitWidth: 420

    Component.onCompleted: panel.controller.activate()
    Component.onDestruction: panel.controller.deactivate()

    Component {
        id: defaultLine
        CartLineRow {
            onWeightTapped: key => panel.controller.lineDialogs.editWeight(key)
            onInstructionTapped: key => panel.controller.lineDialogs.editInstruction(key)
            onServedByTapped: key => panel.controller.lineDialogs.pickServedBy(key)
        }
    }

    // The lines' dialogs, one of each, open for a line key.
    WeightEditDialog {
        controller: panel.controller.lineDialogs.weightEditor
    }
    InstructionDialog {
        id: instructionDialog
        readonly property bool wanted: panel.controller.lineDialogs.instruction.open
        onWantedChanged: instructionDialog.wanted
            ? instructionDialog.openWith(panel.controller.lineDialogs.instructionText)
            : instructionDialog.close()
        onSaved: text => panel.controller.lineDialogs.saveInstruction(text)
        onClosed: panel.controller.lineDialogs.instruction.close()
    }
    // Made while a line's sheet is asked for.
    Loader {
        active: panel.controller.lineDialogs.servedBy.open
        sourceComponent: ServedBySheet {
            picker: CartLineActions.servedByPicker
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: title and order caption on the left, Offers and clear on the right.
        Item {
            objectName: "cartHeader"
            Layout.fillWidth: true
            Layout.margins: 12
            implicitHeight: Math.max(titleColumn.implicitHeight, headerButtons.implicitHeight)

            Column {
                id: titleColumn
                anchors.left: parent.left
                anchors.right: headerButtons.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Label {
                    objectName: "cartTitle"
                    text: "YOUR CART"
                    font.pixelSize: 18
                    font.bold: true
                    font.letterSpacing: 1
                    color: TC.text1
                }
                Row {
                    objectName: "orderCaption"
                    visible: panel.controller.captionVisible
                    width: parent.width
                    Label {
                        objectName: "orderCaptionText"
                        text: panel.controller.captionText
                        font.pixelSize: 13
                        color: TC.text2
                        elide: Text.ElideRight
                    }
                    Label {
                        visible: panel.controller.captionTable !== ""
                        text: " | \u{1F37D} "
                        font.pixelSize: 13
                        color: TC.text2
                    }
                    Label {
                        objectName: "orderCaptionTable"
                        visible: panel.controller.captionTable !== ""
                        text: panel.controller.captionTable
                        font.pixelSize: 13
                        color: TC.text2
                        elide: Text.ElideRight
                    }
                }
            }
            Row {
                id: headerButtons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Button {
                    objectName: "offersButton"
                    visible: panel.controller.showOffersButton
                    implicitHeight: 40
                    text: "Offers"
                    leftPadding: 30
                    onClicked: panel.controller.openOffers()
                    Label {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u{1F3F7}"
                        font.pixelSize: 14
                        Rectangle {
                            objectName: "offersDot"
                            visible: panel.controller.offersDot
                            width: 8
                            height: 8
                            radius: 4
                            color: "#E53935"
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.rightMargin: -3
                        }
                    }
                }
                Button {
                    objectName: "clearCartButton"
                    visible: panel.controller.showHeaderActions
                    text: panel.controller.clearButtonText
                    implicitWidth: 40
                    implicitHeight: 40
                    anchors.verticalCenter: parent.verticalCenter
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    contentItem: Label {
                        text: "\u{1F5D1}"
                        font.pixelSize: 16
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 6
                        color: "transparent"
                        border.color: "#E53935"
                    }
                    onClicked: panel.controller.clearPressed()
                }
            }
        }

        Loader {
            objectName: "customerSelectorSlot"
            Layout.fillWidth: true
            active: panel.controller.showCustomerSelector && panel.customerSelector !== null
            visible: active
            sourceComponent: panel.customerSelector
        }
        Loader {
            objectName: "orderTypeSelectorSlot"
            Layout.fillWidth: true
            active: panel.controller.showOrderTypeSelector && panel.orderTypeSelector !== null
            visible: active
            sourceComponent: panel.orderTypeSelector
        }
        DeliveryAddressBox {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: visible ? 8 : 0
            controller: panel.controller
        }

        // Body: the table header, the lines and the pricing section scroll together.
        ScrollView {
            id: body
            objectName: "cartBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: panel.controller.hasContent
            clip: true
            contentWidth: availableWidth

            // The body follows its totals: after a line comes or goes, the
            // Grand Total and the rows under it stay in view, and on a low
            // screen the lines above scroll up instead, as far as the top of
            // the last line the cashier put in (a tall line keeps its name
            // and price in view, the offers' free lines under it give way);
            // until the cashier scrolls the body.
            property bool followTotals: true
            readonly property Flickable flick: body.contentItem as Flickable
            readonly property real totalsBottom: {
                const loader = pricingSlot.item ? pricingSlot : builtInPricing
                if (!loader.item)
                    return 0
                const section = loader.item as PricingSection
                return loader.y + (section ? section.totalsBottom : loader.item.height)
            }
            function showTotals() {
                if (!body.followTotals || !body.flick)
                    return
                const room = body.flick.height
                const last = lineList.itemAt(panel.controller.lastOrderedLine)
                body.flick.contentY = Math.max(0, Math.min(body.totalsBottom + 8 - room,
                    last ? last.y : 0, body.flick.contentHeight - room))
            }
            // Lines scrolled up out of view are announced by the bar. Its
            // room beside the amounts is kept whether it shows or not: a
            // width that followed it would lay the lines out again while
            // they are being laid out.
            readonly property bool overflows: body.flick !== null
                && body.flick.contentHeight > body.flick.height + 1
            ScrollBar.vertical.policy: body.overflows ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            onTotalsBottomChanged: body.showTotals()
            onHeightChanged: body.showTotals()
            Connections {
                target: body.flick
                function onContentHeightChanged() { body.showTotals() }
                function onMovementStarted() { body.followTotals = false }
            }

            Column {
                width: body.availableWidth - body.ScrollBar.vertical.width

                Rectangle {
                    width: parent.width
                    height: 32
                    color: TC.chip
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 8
                        Label {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 2
                            text: "Item"
                            font.pixelSize: 12
                            font.bold: true
                            color: TC.text2
                        }
                        Label {
                            Layout.preferredWidth: 130
                            horizontalAlignment: Text.AlignHCenter
                            text: "Quantity"
                            font.pixelSize: 12
                            font.bold: true
                            color: TC.text2
                        }
                        Label {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            horizontalAlignment: Text.AlignRight
                            text: "Amount"
                            font.pixelSize: 12
                            font.bold: true
                            color: TC.text2
                        }
                    }
                }
                Repeater {
                    id: lineList
                    objectName: "cartLines"
                    model: panel.controller.lineModel
                    delegate: panel.lineDelegate
                    onCountChanged: {
                        body.followTotals = true
                        body.showTotals()
                    }
                }
                Loader {
                    id: pricingSlot
                    objectName: "pricingSectionSlot"
                    width: parent.width
                    active: panel.pricingSection !== null
                    sourceComponent: panel.pricingSection
                }
                Loader {
                    id: builtInPricing
                    objectName: "builtInPricing"
                    width: parent.width
                    active: panel.pricingSection === null && panel.pricing !== null
                    Component.onCompleted: {
                        if (active)
                            setSource(Qt.resolvedUrl("PricingSection.qml"), { pricing: panel.pricing })
                    }
                }
                Item {
                    width: 1
                    height: 16
                }
            }
        }
        CartEmptyView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !panel.controller.hasContent
        }

        // Footer: the action area, only with lines.
        Rectangle {
            objectName: "cartFooter"
            Layout.fillWidth: true
            visible: panel.controller.hasContent
            implicitHeight: visible ? Math.max(footerSlot.implicitHeight + 16, 16) : 0
            color: TC.card
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.top
                height: 6
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: "#1F000000" }
                }
            }
            Loader {
                id: footerSlot
                objectName: "footerSlot"
                anchors.fill: parent
                anchors.margins: 8
                active: panel.footerContent !== null
                sourceComponent: panel.footerContent
            }
        }
    }
}
