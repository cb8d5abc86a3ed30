pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Labels

// Label rows of products, the printer, template and size, a preview of the
// first label, the content switches and printing of every row at once.
Item {
    id: screen
    objectName: "labelPrintingScreen"

    required property LabelPrintingController controller
    // The route's navigator (null when embedded): back and "Cancel" pop it.
    property var navigator: null
    readonly property color accent: "#FF6F00"
    readonly property var rows: screen.controller.rows
    readonly property var preview: screen.controller.preview
    readonly property string templateId: screen.controller.selectedTemplateId

    signal settingsRequested()

    // The rows by uid: the product search and the expiry pickers are the
    // screen's, each open for a row's uid, so rows added, removed or
    // changed under them leave them on their row; a row that goes closes
    // its popup with a word.
    KeyedRowsModel {
        id: labelRows
        keyField: "uid"
        rows: screen.rows
    }

    function rowPopupGone() {
        AppSnackbar.warning("This label row is no longer in the list");
    }

    function searchProduct(uid: string) {
        productFor.openFor(uid);
        if (productFor.open)
            productDialog.showFor(labelRows.rowFor(uid).itemId);
    }
    RowPopup {
        id: productFor
        model: labelRows
        keyRoleName: "rowKey"
        onRowChanged: productDialog.selectedProductId = labelRows.rowFor(productFor.key).itemId
        onRowGone: {
            productDialog.close();
            screen.rowPopupGone();
        }
    }

    // The expiry pickers' days at the tap, and the row's expiry they started from.
    property var expiryDays: ({})
    property real expiryFrom: -1

    function expiryTimeOf(row: var): real {
        return row && row.expiryDate ? row.expiryDate.getTime() : -1;
    }
    function pickExpiry(uid: string) {
        expiryFor.openFor(uid);
        if (expiryFor.open)
            screen.startExpiry(true);
    }
    // Shown at the tap; started again on a new expiry the row gets meanwhile.
    function startExpiry(show: bool) {
        screen.expiryDays = screen.controller.expiryRange(screen.controller.indexOfUid(expiryFor.key));
        screen.expiryFrom = screen.expiryTimeOf(labelRows.rowFor(expiryFor.key));
        const days = screen.expiryDays;
        if (screen.controller.expiryMonthYearOnly) {
            if (show)
                monthYearDialog.showMonthYearPicker(days.initial, days.first, days.last);
            else
                monthYearDialog.state.start(days.initial, days.first, days.last);
        } else {
            if (show)
                dayPicker.showDatePicker(days.initial, days.first, days.last);
            else
                dayPicker.state.start(days.initial, days.first, days.last);
        }
    }
    function setExpiry(day: var) {
        const at = screen.controller.indexOfUid(expiryFor.key);
        expiryFor.close();
        screen.controller.setRowExpiry(at, day);
    }
    RowPopup {
        id: expiryFor
        model: labelRows
        keyRoleName: "rowKey"
        onRowChanged: {
            if (screen.expiryTimeOf(labelRows.rowFor(expiryFor.key)) !== screen.expiryFrom)
                screen.startExpiry(false);
        }
        onRowGone: {
            monthYearDialog.close();
            dayPicker.close();
            screen.rowPopupGone();
        }
    }

    // The store details dialog lives only while it is open. Reopened before
    // the closed one's release has run, that pending release would take the
    // new dialog with it: setSource() drops the old one itself.
    function openStoreDetails() {
        releaseLater.stop();
        storeDetails.setSource(Qt.resolvedUrl("StoreDetailsDialog.qml"),
            { controller: screen.controller, accent: screen.accent });
    }
    function releaseStoreDetails() {
        storeDetails.source = "";
    }

    function close() {
        if (screen.navigator)
            screen.navigator.pop();
    }

    // The label printer panel slides in from the right edge.
    function openLabelPrinterSettings() {
        printerPanel.open();
    }

    Rectangle {
        anchors.fill: parent
        color: TC.page
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Title bar
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: TC.card
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                ToolButton {
                    objectName: "backButton"
                    text: "\u2190"
                    font.pixelSize: 22
                    onClicked: screen.close()
                }
                Label {
                    Layout.fillWidth: true
                    text: "Print Labels"
                    font.pixelSize: 20
                    font.bold: true
                    color: TC.text1
                }
                ToolButton {
                    objectName: "settingsButton"
                    text: "\u2699"
                    font.pixelSize: 22
                    ToolTip.visible: hovered
                    ToolTip.text: "Label Printer Settings"
                    onClicked: screen.openLabelPrinterSettings()
                }
            }
        }

        // Header: printer, template, size or roll format (2 : 2 : 4)
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 12
            Rectangle {
                objectName: "printerBox"
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                Layout.preferredHeight: 64
                Layout.alignment: Qt.AlignTop
                radius: 8
                color: TC.card
                border.color: TC.border
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 2
                    Label {
                        text: "Label Printer"
                        font.pixelSize: 12
                        color: TC.text2
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            objectName: "printerStatus"
                            Layout.fillWidth: true
                            text: screen.controller.printerStatus
                            elide: Text.ElideRight
                            opacity: screen.controller.printerStatusDimmed ? 0.5 : 1.0
                            color: TC.text1
                        }
                        Label {
                            text: "\u2699"
                            color: TC.text2
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: screen.openLabelPrinterSettings()
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                Layout.alignment: Qt.AlignTop
                spacing: 2
                Label {
                    text: "Label Template"
                    font.pixelSize: 12
                    color: TC.text2
                }
                ComboBox {
                    objectName: "templateBox"
                    popup.background: PopupFrame { radius: 4 }
                    Layout.fillWidth: true
                    model: screen.controller.templates
                    textRole: "name"
                    valueRole: "id"
                    displayText: currentIndex < 0 ? "Select template..." : currentText
                    // Read again once the list is in: the box is built before its rows.
                    currentIndex: count > 0 ? indexOfValue(screen.templateId) : -1
                    onActivated: screen.controller.selectedTemplateId = currentValue
                }
            }
            RollFormatPicker {
                visible: screen.controller.usesRollFormat
                Layout.fillWidth: true
                Layout.preferredWidth: 4
                controller: screen.controller
            }
            ColumnLayout {
                visible: !screen.controller.usesRollFormat
                Layout.fillWidth: true
                Layout.preferredWidth: 4
                spacing: 2
                Label {
                    text: "Label Size"
                    font.pixelSize: 12
                    color: TC.text2
                }
                ComboBox {
                    objectName: "sizeBox"
                    popup.background: PopupFrame { radius: 4 }
                    Layout.fillWidth: true
                    model: screen.controller.sizes
                    textRole: "name"
                    valueRole: "id"
                    displayText: currentIndex < 0 ? "Select size..." : currentText
                    currentIndex: count > 0 ? indexOfValue(screen.controller.selectedSizeId) : -1
                    onActivated: {
                        screen.controller.selectedSizeId = currentValue;
                        screen.controller.requestSaveConfiguration();
                    }
                }
            }
        }

        // Body: rows beside the preview
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 12

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 8
                color: TC.card
                border.color: TC.border
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            text: "Label Data Rows"
                            font.pixelSize: 16
                            font.bold: true
                        }
                        Rectangle {
                            Layout.preferredWidth: rowBadge.implicitWidth + 16
                            Layout.preferredHeight: 22
                            radius: 11
                            color: TC.tint
                            Label {
                                id: rowBadge
                                objectName: "rowBadge"
                                anchors.centerIn: parent
                                text: screen.rows.length + " rows"
                                color: screen.accent
                                font.pixelSize: 12
                            }
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        Button {
                            objectName: "clearAllButton"
                            font.capitalization: Font.MixedCase
                            text: "Clear All"
                            flat: true
                            onClicked: screen.controller.clearAllRows()
                        }
                        Button {
                            objectName: "addRowButton"
                            font.capitalization: Font.MixedCase
                            text: "Add Row"
                            onClicked: screen.controller.addRow()
                        }
                    }
                    Item {
                        objectName: "emptyRows"
                        visible: screen.rows.length === 0
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Column {
                            anchors.centerIn: parent
                            spacing: 6
                            Label {
                                objectName: "emptyRowsTitle"
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "No label data added yet"
                                font.pixelSize: 16
                                color: TC.text2
                            }
                            Label {
                                objectName: "emptyRowsHint"
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "Click \"Add Row\" to start adding products"
                                color: TC.icon
                            }
                        }
                    }
                    ScrollView {
                        objectName: "rowsTable"
                        visible: screen.rows.length > 0
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        contentWidth: table.implicitWidth
                        clip: true
                        ColumnLayout {
                            id: table
                            spacing: 6
                            width: Math.max(implicitWidth, screen.width * 0.7 - 40)
                            RowLayout {
                                Layout.fillWidth: false
                                spacing: 8
                                Repeater {
                                    model: [["Item", 170], ["Net Content", 100], ["Pieces in Pack", 100],
                                        ["Expiry Date", 120], ["Batch Number", 130], ["Qty", 56], ["Actions", 56]]
                                    delegate: Label {
                                        required property var modelData
                                        Layout.preferredWidth: modelData[1]
                                        text: modelData[0]
                                        font.bold: true
                                        color: TC.text2
                                    }
                                }
                            }
                            Repeater {
                                // Kept by row: other rows keep their boxes as typed.
                                model: labelRows
                                delegate: LabelRowCells {
                                    // "row" comes from the model's role of that name.
                                    required property int index
                                    Layout.fillWidth: false
                                    controller: screen.controller
                                    rowIndex: index
                                    monthYear: screen.controller.expiryMonthYearOnly
                                    onProductSearchRequested: uid => screen.searchProduct(uid)
                                    onExpiryRequested: uid => screen.pickExpiry(uid)
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "previewPanel"
                Layout.preferredWidth: screen.controller.usesRollFormat ? 440 : 350
                Layout.fillHeight: true
                radius: 8
                color: TC.card
                border.color: TC.border
                LabelPreviewWidget {
                    objectName: "screenPreview"
                    anchors.fill: parent
                    anchors.margins: 8
                    visible: !pdfLoader.active || pdfLoader.failed
                    templateData: screen.preview.templateData ?? null
                    sizeData: screen.preview.sizeData ?? null
                    productName: screen.preview.productName ?? ""
                    expiryMonthYearOnly: screen.controller.expiryMonthYearOnly
                    ingredients: screen.preview.ingredients ?? ""
                    allergens: screen.preview.allergens ?? []
                    businessName: screen.preview.businessName ?? ""
                    branchName: screen.preview.branchName ?? ""
                    address: screen.preview.address ?? ""
                    currencySymbol: screen.preview.currencySymbol ?? ""
                }
                Loader {
                    id: pdfLoader
                    // The on-screen preview stands in when the PDF cannot be drawn.
                    readonly property bool failed: pdfLoader.item !== null
                        && (pdfLoader.item as LabelScreenPdfPreview).state.failed
                    anchors.fill: parent
                    anchors.margins: 8
                    active: screen.controller.usesRollFormat && screen.templateId !== ""
                    visible: !pdfLoader.failed
                    Component.onCompleted: pdfLoader.setSource(Qt.resolvedUrl("LabelScreenPdfPreview.qml"),
                        { controller: screen.controller })
                }
            }
        }

        // Footer: content switches and the action line
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: footer.implicitHeight + 20
            color: TC.card
            ColumnLayout {
                id: footer
                anchors.fill: parent
                anchors.margins: 10
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Switch {
                        id: businessNameSwitch
                        objectName: "switch_Business name"
                        text: "Business name"
                        checked: screen.controller.printBusinessName
                        onToggled: {
                            screen.controller.businessNameChoice = checked;
                            screen.controller.requestSaveConfiguration();
                            // The tap broke the binding; the controller's choice rules from now on.
                            businessNameSwitch.checked = Qt.binding(() => screen.controller.printBusinessName);
                        }
                    }
                    Switch {
                        objectName: "switch_Branch name"
                        text: "Branch name"
                        checked: screen.controller.printBranchName
                        onToggled: {
                            screen.controller.printBranchName = checked;
                            screen.controller.requestSaveConfiguration();
                        }
                    }
                    Switch {
                        objectName: "switch_Address"
                        text: "Address"
                        checked: screen.controller.printAddress
                        onToggled: {
                            screen.controller.printAddress = checked;
                            screen.controller.requestSaveConfiguration();
                        }
                    }
                    Button {
                        objectName: "editStoreDetails"
                        text: "Edit store details"
                        flat: true
                        font.capitalization: Font.MixedCase
                        font.underline: true
                        Material.foreground: screen.accent
                        onClicked: screen.openStoreDetails()
                    }
                    Switch {
                        objectName: "switch_Expiry as month & year"
                        visible: screen.templateId === "compliance_basic" || screen.templateId === "full_compliance"
                        text: "Expiry as month & year"
                        checked: screen.controller.expiryMonthYearOnly
                        onToggled: {
                            screen.controller.expiryMonthYearOnly = checked;
                            screen.controller.requestSaveConfiguration();
                        }
                    }
                    Switch {
                        objectName: "switch_Print ingredients"
                        visible: screen.templateId === "full_compliance"
                        text: "Print ingredients"
                        checked: screen.controller.printIngredients
                        onToggled: {
                            screen.controller.printIngredients = checked;
                            screen.controller.requestSaveConfiguration();
                        }
                    }
                    Switch {
                        objectName: "switch_Print allergens"
                        visible: screen.templateId === "full_compliance"
                        text: "Print allergens"
                        checked: screen.controller.printAllergens
                        onToggled: {
                            screen.controller.printAllergens = checked;
                            screen.controller.requestSaveConfiguration();
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Rectangle {
                        Layout.preferredWidth: totalLabel.implicitWidth + 20
                        Layout.preferredHeight: 30
                        radius: 15
                        color: TC.tint
                        Label {
                            id: totalLabel
                            objectName: "totalLabels"
                            anchors.centerIn: parent
                            text: "Total Labels: " + screen.controller.totalLabels
                            color: screen.accent
                            font.bold: true
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Button {
                        objectName: "openPdfButton"
                        font.capitalization: Font.MixedCase
                        visible: screen.controller.printMethod === "driver"
                        text: "Open PDF"
                        onClicked: screen.controller.openPdf()
                    }
                    Button {
                        objectName: "cancelButton"
                        font.capitalization: Font.MixedCase
                        text: "Cancel"
                        flat: true
                        onClicked: screen.close()
                    }
                    Button {
                        id: printButton
                        objectName: "printButton"
                        enabled: !screen.controller.isPrinting
                        text: screen.controller.isPrinting ? "Printing..." : "Print All Labels"
                        font.capitalization: Font.MixedCase
                        onClicked: screen.controller.print()
                        background: Rectangle {
                            implicitWidth: 190
                            implicitHeight: 40
                            radius: 6
                            color: screen.controller.isPrinting ? "#BDBDBD" : screen.accent
                        }
                        contentItem: Row {
                            spacing: 8
                            leftPadding: 8
                            rightPadding: 8
                            Item {
                                width: 20
                                height: 20
                                anchors.verticalCenter: parent.verticalCenter
                                BusyIndicator {
                                    objectName: "printProgress"
                                    anchors.fill: parent
                                    padding: 0
                                    visible: screen.controller.isPrinting
                                    running: visible
                                }
                                Label {
                                    anchors.centerIn: parent
                                    visible: !screen.controller.isPrinting
                                    text: "\uD83D\uDDA8"
                                    color: "#FFFFFF"
                                }
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: printButton.text
                                font: printButton.font
                                color: "#FFFFFF"
                            }
                        }
                    }
                }
            }
        }
    }

    MonthYearDialog {
        id: monthYearDialog
        objectName: "expiryMonthYearDialog"
        accent: screen.accent
        onChosen: lastDay => screen.setExpiry(lastDay)
        onAboutToHide: expiryFor.close()
    }

    // Made afresh at each opening; closing it, however, has the controller
    // read the saved label settings again.
    Drawer {
        id: printerPanel
        objectName: "printerPanel"
        background: PopupFrame { radius: 0 }
        edge: Qt.RightEdge
        // Only the settings button and the printer box open it.
        dragMargin: 0
        width: 560
        height: screen.height
        padding: 0
        onAboutToShow: panelLoader.source = Qt.resolvedUrl("LabelPrinterSettings.qml")
        onClosed: {
            panelLoader.source = "";
            screen.controller.reloadConfiguration();
        }
        Loader {
            id: panelLoader
            anchors.fill: parent
            onLoaded: (panelLoader.item as LabelPrinterSettings).closeRequested.connect(printerPanel.close)
        }
    }
    ExpiryDayPicker {
        id: dayPicker
        objectName: "expiryDayPickerDialog"
        accent: screen.accent
        onChosen: day => screen.setExpiry(day)
        onAboutToHide: expiryFor.close()
    }
    ProductSearchDialog {
        id: productDialog
        controller: screen.controller
        onProductChosen: productId => screen.controller.selectProductForRow(
            screen.controller.indexOfUid(productFor.key), productId)
        onAboutToHide: productFor.close()
    }

    Loader {
        id: storeDetails
        objectName: "storeDetailsLoader"
        onLoaded: (storeDetails.item as StoreDetailsDialog).open()
    }
    Connections {
        target: storeDetails.item as StoreDetailsDialog
        function onClosed() {
            releaseLater.start();
        }
    }
    // Released after its closing handler has run, not inside it.
    Timer {
        id: releaseLater
        interval: 0
        onTriggered: screen.releaseStoreDetails()
    }
}
