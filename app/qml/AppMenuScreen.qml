import QtQuick
import QtQuick.Controls
import Brelvo.Menu
import Brelvo.Customise
import Brelvo.CartPanel
import Brelvo.PreOrders
import Brelvo.Peripherals

// The selling route as the terminal assembles it: the selling screen with
// the cart column beside it and the dialogs its cards, toolbar and keys ask
// for. While one is open the selling keys rest.
// Not a bound component file: the sheet host's loader, inside a popup,
// creates the sheets, so they reach the screen's ids by name.
// qmllint disable unqualified
MenuScreen {
    id: selling
    property var cartProperties: ({})
    property ReturnController returns: null
    // Any popup over the window counts: the cart column's and the drawer's too.
    readonly property bool anyDialog: sheetHost.visible || repeatDialog.visible || bundleDialog.visible
                                      || openItemDialog.visible
                                      || (Overlay.overlay !== null && Overlay.overlay.visibleChildren.length > 0)
    onAnyDialogChanged: controller.dialogOpen = anyDialog

    AppCartPanel {
        parent: selling.cartArea
        anchors.fill: parent
        controller: selling.cartProperties.controller
        pricing: selling.cartProperties.pricing
        slotControllers: selling.cartProperties.slotControllers
    }

    function openDialog(kind: string, sheet: QtObject, data: var): void {
        if (kind === "repeat") {
            repeatDialog.productName = data.productName
            repeatDialog.open()
        } else if (kind === "bundle") {
            bundleDialog.productName = data.productName
            bundleDialog.components = data.components
            bundleDialog.open()
        } else if (kind === "customise" && sheet) {
            sheetHost.show(customiseSheet, sheet, 0.4, 0.9, data)
        } else if (kind === "combo" && sheet) {
            sheetHost.show(comboSheet, sheet, 0.45, 0.85, data)
        } else if (kind === "details" && sheet) {
            sheetHost.show(detailsSheet, sheet, 0.4, 0.8, data)
        } else if (kind === "sweetBox" && sheet) {
            sheetHost.show(sweetBoxSheet, sheet, 1, 1, data)
        } else if (kind === "preOrder") {
            sheetHost.show(preOrderSheet, null, 0, 0, data)
        } else if (kind === "weight" && sheet) {
            sheetHost.show(weightPanel, sheet, 0.35, 1, data)
        } else if (kind === "openItem") {
            openItemDialog.openNew()
        } else if ((kind === "return" || kind === "exchange") && selling.returns) {
            selling.returns.openLookup(kind === "exchange")
        } else {
            console.info("[MenuScreen] " + kind + " is not available on this terminal yet")
        }
    }

    // A sweet-box line's "tap to edit" in the cart column.
    Connections {
        target: CartLineActions
        function onSweetBoxComposerRequested(key: string) { selling.controller.editSweetBox(key) }
    }

    Connections {
        target: selling.controller
        function onDialogRequested(kind: string, sheet: QtObject, data: var) {
            selling.openDialog(kind, sheet, data)
        }
    }

    // One sheet at a time, over the screen; a tap outside closes it except
    // for the pre-order and weight panels.
    Popup {
        id: sheetHost
        objectName: "sheetHost"
        property Component content
        property QtObject sheet
        property var data: ({})
        property real widthShare: 0.4
        property real heightShare: 0.9
        readonly property bool keepOpen: content === preOrderSheet || content === weightPanel

        function show(component: Component, controller: QtObject, w: real, h: real, values: var): void {
            sheet = controller
            data = values
            widthShare = w
            heightShare = h
            content = component
            open()
        }

        parent: Overlay.overlay
        modal: true
        padding: 0
        // The weight panel stands at the right edge, the window's full height.
        readonly property bool rightEdge: content === weightPanel
        anchors.centerIn: rightEdge ? undefined : parent
        margins: rightEdge ? 0 : -1
        x: rightEdge && parent ? parent.width - width : 0
        y: 0
        width: widthShare > 0 ? Math.min(selling.width * widthShare, selling.width - 40)
                              : (loader.implicitWidth > 0 ? loader.implicitWidth : 400)
        height: rightEdge && parent ? parent.height
              : heightShare >= 1 ? Math.min(selling.height - 48, 820)
              : heightShare > 0 ? selling.height * heightShare
              : (loader.implicitHeight > 0 ? loader.implicitHeight : 300)
        closePolicy: keepOpen ? Popup.NoAutoClose : Popup.CloseOnPressOutside | Popup.CloseOnEscape
        background: Item {}
        onClosed: {
            content = null
            sheet = null
        }
        Loader {
            id: loader
            anchors.fill: parent
            sourceComponent: sheetHost.content
        }
    }

    Component {
        id: customiseSheet
        CustomizationSheet {
            controller: sheetHost.sheet as CustomizationSheetController
            onCloseRequested: sheetHost.close()
            Connections {
                target: sheetHost.sheet as CustomizationSheetController
                function onAdded() { sheetHost.close() }
            }
        }
    }
    Component {
        id: comboSheet
        ComboGroupSheet {
            controller: sheetHost.sheet as ComboSelectionController
            onCloseRequested: sheetHost.close()
            Connections {
                target: sheetHost.sheet as ComboSelectionController
                function onConfirmed(selections: var) {
                    sheetHost.close()
                    selling.controller.addCombo(selections)
                }
            }
        }
    }
    Component {
        id: detailsSheet
        ProductDetailsSheet {
            details: sheetHost.sheet as ProductDetails
            onCloseRequested: sheetHost.close()
        }
    }
    Component {
        id: sweetBoxSheet
        SweetBoxComposerDialog {
            controller: sheetHost.sheet as SweetBoxComposerController
            onCloseRequested: sheetHost.close()
        }
    }
    Component {
        id: preOrderSheet
        PreOrderScheduleSheet {
            id: schedule
            orderTotal: sheetHost.data.grandTotal ?? 0
            subtotal: sheetHost.data.subtotal ?? 0
            tax: sheetHost.data.totalTax ?? 0
            maxHeight: selling.height - 48
            onConfirmRequested: choices => selling.controller.startConfirmPreOrder(choices)
            onFinished: sheetHost.close()
            Connections {
                target: selling.controller
                function onPreOrderSaved() { schedule.answer(true) }
                function onPreOrderChanged() {
                    if (schedule.submitting && !selling.controller.preOrderSaving
                            && selling.controller.preOrderError.length > 0)
                        schedule.fail(selling.controller.preOrderError)
                }
            }
        }
    }
    Component {
        id: weightPanel
        WeightProductPanel {
            controller: sheetHost.sheet as WeightProductPanelController
            Connections {
                target: sheetHost.sheet as WeightProductPanelController
                function onClosed() { sheetHost.close() }
            }
            // Closing the sheet any way closes the panel: a scale it connected goes too.
            Component.onDestruction: controller.close()
        }
    }

    CustomizationRepeatDialog {
        id: repeatDialog
        parent: Overlay.overlay
        onRepeat: selling.controller.repeatSame()
        onCreateNew: selling.controller.createNew()
    }
    OpenItemDialog {
        id: openItemDialog
    }
    // A return or exchange: the bill lookup, then its returnable lines.
    Loader {
        active: selling.returns !== null
        sourceComponent: Item {
            ReturnLookupDialog {
                controller: selling.returns
            }
            ReturnItemSheet {
                controller: selling.returns
            }
        }
    }
    BundleInfoSheet {
        id: bundleDialog
        parent: Overlay.overlay
        onAddToCart: selling.controller.addBundle()
    }
}
