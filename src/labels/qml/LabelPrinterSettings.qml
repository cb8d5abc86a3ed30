pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brelvo.Labels

// The label printer of this device: how labels print, which printer and
// connection, its language, resolution, darkness and stock, and the checks
// that use the values before they are saved. Made afresh at each opening.
Rectangle {
    id: page
    objectName: "labelPrinterSettings"

    // The close button's action: the screen closes its panel.
    signal closeRequested()
    readonly property color accent: "#FF6F00"
    readonly property LabelPrinterSettingsController settings: settingsController
    readonly property bool driver: settingsController.printMethod === "driver"

    color: TC.page

    LabelPrinterSettingsController {
        id: settingsController
        objectName: "labelPrinterSettingsController"
    }

    function close() {
        page.closeRequested();
    }

    component Section: Rectangle {
        id: section
        property string icon
        property string title
        property string subtitle
        default property alias content: body.data
        Layout.fillWidth: true
        implicitHeight: sectionColumn.implicitHeight + 32
        radius: 10
        color: TC.card
        border.color: TC.border
        ColumnLayout {
            id: sectionColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            spacing: 12
            RowLayout {
                spacing: 10
                Layout.fillWidth: true
                Label {
                    text: section.icon
                    font.pixelSize: 22
                    color: page.accent
                }
                ColumnLayout {
                    spacing: 0
                    Layout.fillWidth: true
                    Label {
                        text: section.title
                        font.pixelSize: 16
                        font.bold: true
                        color: TC.text1
                    }
                    Label {
                        Layout.fillWidth: true
                        text: section.subtitle
                        font.pixelSize: 12
                        color: TC.text2
                        wrapMode: Text.WordWrap
                    }
                }
            }
            ColumnLayout {
                id: body
                Layout.fillWidth: true
                spacing: 10
            }
        }
    }

    component Chip: Rectangle {
        id: chip
        property string text
        property bool selected: false
        signal tapped()
        implicitWidth: chipLabel.implicitWidth + 28
        implicitHeight: 34
        radius: 17
        color: chip.selected ? "#FFE0B2" : TC.card
        border.color: chip.selected ? page.accent : "#BDBDBD"
        Label {
            id: chipLabel
            anchors.centerIn: parent
            text: (chip.selected ? "\u2713 " : "") + chip.text
            color: chip.selected ? "#E65100" : TC.text1
        }
        MouseArea {
            anchors.fill: parent
            onClicked: chip.tapped()
        }
    }

    // A caption over a row of chips; each choice is {value, label}.
    component ChipRow: ColumnLayout {
        id: chipRow
        property string caption
        property var choices: []
        property var current
        property string namePrefix
        signal chosen(var value)
        Layout.fillWidth: true
        spacing: 6
        Label {
            text: chipRow.caption
            font.pixelSize: 12
            color: TC.text2
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: chipRow.choices
                delegate: Chip {
                    required property var modelData
                    objectName: chipRow.namePrefix + modelData.value
                    text: modelData.label
                    selected: modelData.value === chipRow.current
                    onTapped: chipRow.chosen(modelData.value)
                }
            }
        }
    }

    // A selectable tile with a radio mark, a title, an optional badge and a description.
    component Tile: Rectangle {
        id: tile
        property string title
        property string badge
        property string description
        property bool selected: false
        signal tapped()
        Layout.fillWidth: true
        implicitHeight: tileRow.implicitHeight + 20
        radius: 8
        color: tile.selected ? TC.tint : TC.card
        border.color: tile.selected ? page.accent : TC.border
        border.width: tile.selected ? 2 : 1
        RowLayout {
            id: tileRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 10
            spacing: 10
            Label {
                Layout.alignment: Qt.AlignTop
                text: tile.selected ? "\u25C9" : "\u25CB"
                font.pixelSize: 18
                color: tile.selected ? page.accent : TC.icon
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    spacing: 6
                    Label {
                        Layout.fillWidth: tile.badge === ""
                        text: tile.title
                        font.bold: true
                        color: TC.text1
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        visible: tile.badge !== ""
                        implicitWidth: badgeLabel.implicitWidth + 12
                        implicitHeight: 18
                        radius: 9
                        color: "#E8F5E9"
                        Label {
                            id: badgeLabel
                            anchors.centerIn: parent
                            text: tile.badge
                            font.pixelSize: 10
                            font.bold: true
                            color: "#2E7D32"
                        }
                    }
                }
                Label {
                    Layout.fillWidth: true
                    visible: tile.description !== ""
                    text: tile.description
                    font.pixelSize: 12
                    color: TC.text2
                    wrapMode: Text.WordWrap
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: tile.tapped()
        }
    }

    // An outlined button in the accent colour, greyed while disabled.
    component OutlinedButton: Button {
        id: outlined
        font.capitalization: Font.MixedCase
        Material.foreground: outlined.enabled ? page.accent : "#9E9E9E"
        background: Rectangle {
            implicitWidth: 120
            implicitHeight: 40
            radius: 6
            color: TC.card
            border.color: outlined.enabled ? page.accent : "#BDBDBD"
        }
    }

    // A flat button whose text keeps its own colour in every style.
    component TextButton: Button {
        id: textButton
        property color textColor: page.accent
        flat: true
        contentItem: Label {
            text: textButton.text
            color: textButton.textColor
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    component Note: Label {
        Layout.fillWidth: true
        font.pixelSize: 12
        color: "#616161"
        wrapMode: Text.WordWrap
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
                anchors.rightMargin: 16
                ToolButton {
                    objectName: "closeButton"
                    text: "\u2715"
                    font.pixelSize: 18
                    ToolTip.visible: hovered
                    ToolTip.text: "Close"
                    onClicked: page.close()
                }
                Label {
                    Layout.fillWidth: true
                    text: "Label Printer Settings"
                    font.pixelSize: 20
                    font.bold: true
                    color: TC.text1
                }
            }
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: sections.implicitHeight + 32
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: sections
                width: Math.min(760, flick.width - 32)
                x: (flick.width - width) / 2
                y: 16
                spacing: 14

                Section {
                    objectName: "methodSection"
                    icon: "\u2699"
                    title: "How to print"
                    subtitle: "Applies to this device"
                    Tile {
                        objectName: "methodTile_direct"
                        title: "Direct printer commands"
                        badge: "STANDARD"
                        description: "Sends the printer's own commands (CPCL, TSPL, ZPL, EPL or ESC/POS) over Bluetooth, network or USB. For PeriPage, Rugtek, Halot, TSC, Zebra and similar label printers."
                        selected: !page.driver
                        onTapped: page.settings.chooseMethod("direct")
                    }
                    Tile {
                        objectName: "methodTile_driver"
                        title: "Printer driver (fallback)"
                        description: "Only for a printer that speaks none of the languages above: prints a drawn label through the Windows or Android printer driver."
                        selected: page.driver
                        onTapped: page.settings.chooseMethod("driver")
                    }
                }

                // The driver method: the installed printer, or the system's print dialog.
                Section {
                    objectName: "driverSection"
                    visible: page.driver
                    icon: "\u{1F5A8}"
                    title: "Label Printer"
                    subtitle: page.settings.directPrintSupported
                        ? "Choose the label printer installed on this computer"
                        : "Android prints through its print service"
                    ColumnLayout {
                        objectName: "installedPrinterPicker"
                        visible: page.settings.directPrintSupported
                        Layout.fillWidth: true
                        spacing: 10
                        Label {
                            text: "Installed printers"
                            font.pixelSize: 12
                            color: TC.text2
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            ComboBox {
                                objectName: "installedPrinters"
                                popup.background: PopupFrame { radius: 4 }
                                Layout.fillWidth: true
                                model: page.settings.installedPrinters
                                currentIndex: page.settings.driverPrinterIndex
                                displayText: currentIndex < 0 ? "" : currentText
                                onActivated: index => page.settings.chooseDriverPrinter(index)
                            }
                            ToolButton {
                                objectName: "refreshPrinters"
                                enabled: !page.settings.loadingInstalled
                                text: page.settings.loadingInstalled ? "" : "\u21BB"
                                font.pixelSize: 20
                                ToolTip.visible: hovered
                                ToolTip.text: "Refresh printer list"
                                onClicked: page.settings.refreshInstalledPrinters()
                                BusyIndicator {
                                    anchors.centerIn: parent
                                    width: 24
                                    height: 24
                                    visible: page.settings.loadingInstalled
                                    running: visible
                                }
                            }
                        }
                        Note {
                            objectName: "noInstalledPrinters"
                            visible: page.settings.installedPrinters.length === 0 && !page.settings.loadingInstalled
                            text: "No printers found. Install the label printer's driver in Windows, then tap refresh."
                            color: "#C62828"
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    text: "Use the paper size set in the printer driver"
                                    color: TC.text1
                                }
                                Note {
                                    text: "Turn on if labels print scaled or blank. The label size is then taken from the driver's own paper setting."
                                }
                            }
                            Switch {
                                objectName: "driverPaperSwitch"
                                checked: page.settings.useDriverPaper
                                onToggled: page.settings.useDriverPaper = checked
                            }
                        }
                        Note {
                            text: "Label size, labels across and gap are chosen on the Print Labels screen, next to the template."
                        }
                    }
                    Rectangle {
                        objectName: "androidNote"
                        visible: !page.settings.directPrintSupported
                        Layout.fillWidth: true
                        implicitHeight: androidColumn.implicitHeight + 20
                        radius: 8
                        color: "#E3F2FD"
                        ColumnLayout {
                            id: androidColumn
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.margins: 10
                            spacing: 6
                            Label {
                                Layout.fillWidth: true
                                text: "When you print, Android opens its print dialog \u2014 pick your label printer there."
                                font.bold: true
                                color: "#0D47A1"
                                wrapMode: Text.WordWrap
                            }
                            Note {
                                text: "If your printer is not listed, install its print service app from Google Play (from the printer maker), or use \"Direct printer commands\" above. Label size, labels across and gap are chosen on the Print Labels screen."
                            }
                        }
                    }
                }

                // The direct method: the printer and its connection.
                Section {
                    objectName: "connectionSection"
                    visible: !page.driver
                    icon: "\u{1F3F7}"
                    title: "Label Printer"
                    subtitle: "Set up on its own \u2014 it is not added to Printer Settings, so it never gets bills or KOTs"
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: page.settings.connectionChoices
                            delegate: Chip {
                                required property var modelData
                                objectName: "connection_" + modelData.kind
                                text: modelData.label
                                selected: page.settings.connectionKind === modelData.kind
                                onTapped: page.settings.chooseConnection(modelData.kind)
                            }
                        }
                    }
                    ColumnLayout {
                        objectName: "networkForm"
                        visible: page.settings.connectionKind === "network"
                        Layout.fillWidth: true
                        spacing: 8
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.preferredWidth: 3
                                spacing: 2
                                Label {
                                    text: "IP address"
                                    font.pixelSize: 12
                                    color: TC.text2
                                }
                                TextField {
                                    objectName: "ipField"
                                    Layout.fillWidth: true
                                    placeholderText: "e.g. 192.168.1.50"
                                    text: page.settings.ipText
                                    onTextEdited: page.settings.ipText = text
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                spacing: 2
                                Label {
                                    text: "Port"
                                    font.pixelSize: 12
                                    color: TC.text2
                                }
                                TextField {
                                    objectName: "portField"
                                    Layout.fillWidth: true
                                    text: page.settings.portText
                                    inputMethodHints: Qt.ImhDigitsOnly
                                    onTextEdited: page.settings.portText = text
                                }
                            }
                        }
                        Label {
                            text: "Name (optional)"
                            font.pixelSize: 12
                            color: TC.text2
                        }
                        TextField {
                            objectName: "nameField"
                            Layout.fillWidth: true
                            placeholderText: "e.g. Bakery label printer"
                            text: page.settings.nameText
                            onTextEdited: page.settings.nameText = text
                        }
                    }
                    ColumnLayout {
                        objectName: "searchPicker"
                        visible: page.settings.connectionKind !== "network"
                        Layout.fillWidth: true
                        spacing: 8
                        Rectangle {
                            objectName: "selectedPrinter"
                            visible: page.settings.selectedPrinterId !== ""
                            Layout.fillWidth: true
                            implicitHeight: 40
                            radius: 8
                            color: "#E8F5E9"
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.rightMargin: 10
                                Label {
                                    text: "\u2714"
                                    color: "#2E7D32"
                                }
                                Label {
                                    objectName: "selectedDescription"
                                    Layout.fillWidth: true
                                    text: page.settings.selectedDescription
                                    elide: Text.ElideRight
                                    color: "#1B5E20"
                                }
                            }
                        }
                        OutlinedButton {
                            objectName: "searchButton"
                            enabled: !page.settings.discovering
                            text: page.settings.discovering ? "Searching\u2026" : "Search for printers"
                            leftPadding: page.settings.discovering ? 40 : 16
                            onClicked: page.settings.searchPrinters()
                            BusyIndicator {
                                anchors.left: parent.left
                                anchors.leftMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                width: 22
                                height: 22
                                visible: page.settings.discovering
                                running: visible
                            }
                        }
                        // Kept by printer: a search adds the printers one by
                        // one while the tiles already there stay under the
                        // finger.
                        Repeater {
                            model: KeyedRowsModel {
                                id: discoveredRows
                                rows: page.settings.discoveredPrinters
                            }
                            delegate: Tile {
                                required property var row
                                objectName: "discovered_" + row.id
                                title: row.name
                                selected: page.settings.selectedPrinterId === row.id
                                onTapped: page.settings.selectPrinter(row.id)
                            }
                        }
                        Note {
                            objectName: "noPrintersFound"
                            visible: discoveredRows.count === 0 && !page.settings.discovering
                            text: "Connect and power on the label printer, then tap Search."
                        }
                    }
                    TextButton {
                        objectName: "removePrinterButton"
                        visible: page.settings.hasSavedPrinter
                        text: "Remove label printer"
                        textColor: "#C62828"
                        onClicked: page.settings.removePrinter()
                    }
                }

                Section {
                    objectName: "languageSection"
                    visible: !page.driver
                    icon: "\u{1F524}"
                    title: "Printer Language"
                    subtitle: "The command language your label printer understands (see its manual if unsure)"
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        columnSpacing: 8
                        rowSpacing: 8
                        Repeater {
                            model: page.settings.languageChoices
                            delegate: Tile {
                                required property var modelData
                                objectName: "languageTile_" + modelData.id
                                Layout.fillHeight: true
                                Layout.preferredWidth: 1
                                title: modelData.name
                                description: modelData.description
                                selected: page.settings.languageId === modelData.id
                                onTapped: page.settings.chooseLanguage(modelData.id)
                            }
                        }
                    }
                    ChipRow {
                        objectName: "paperWidthRow"
                        visible: !page.settings.commandLanguage
                        caption: "Paper width"
                        namePrefix: "paper_"
                        choices: [{ value: 58, label: "58 mm" }, { value: 80, label: "80 mm" }]
                        current: page.settings.paperWidth
                        onChosen: value => page.settings.choosePaperWidth(value)
                    }
                    ColumnLayout {
                        objectName: "commandRows"
                        visible: page.settings.commandLanguage
                        Layout.fillWidth: true
                        spacing: 12
                        ChipRow {
                            objectName: "dpiRow"
                            caption: "Printer resolution"
                            namePrefix: "dpi_"
                            choices: [{ value: 203, label: "203 dpi" }, { value: 300, label: "300 dpi" }]
                            current: page.settings.dpi
                            onChosen: value => page.settings.chooseDpi(value)
                        }
                        ColumnLayout {
                            objectName: "darknessRow"
                            visible: page.settings.showsDarkness
                            Layout.fillWidth: true
                            spacing: 4
                            ChipRow {
                                caption: "Print darkness"
                                namePrefix: "darkness_"
                                choices: page.settings.darknessChoices
                                current: page.settings.darkness
                                onChosen: value => page.settings.chooseDarkness(value)
                            }
                            Note {
                                text: "If barcodes will not scan, try a lighter number (6 or 5) and print a test label. Higher is darker."
                            }
                        }
                        ChipRow {
                            objectName: "stockRow"
                            caption: "Label stock"
                            namePrefix: "stock_"
                            choices: page.settings.mediaChoices
                            current: page.settings.mediaId
                            onChosen: value => page.settings.chooseMedia(value)
                        }
                        Note {
                            objectName: "stockDescription"
                            text: page.settings.mediaDescription
                        }
                        RowLayout {
                            spacing: 8
                            OutlinedButton {
                                objectName: "alignButton"
                                enabled: !page.settings.aligning
                                text: "Align roll (feed to next label)"
                                leftPadding: page.settings.aligning ? 40 : 16
                                onClicked: page.settings.alignRoll()
                                BusyIndicator {
                                    anchors.left: parent.left
                                    anchors.leftMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 22
                                    height: 22
                                    visible: page.settings.aligning
                                    running: visible
                                }
                            }
                            TextButton {
                                objectName: "copyCommandsButton"
                                text: "Copy test commands"
                                onClicked: page.settings.copyTestCommands()
                            }
                        }
                        Rectangle {
                            id: rollNotice
                            objectName: "rollNotice"
                            readonly property bool warning: page.settings.rollNoticeWarning
                            Layout.fillWidth: true
                            implicitHeight: rollColumn.implicitHeight + 20
                            radius: 8
                            color: warning ? "#FFF3E0" : "#FBE9E7"
                            border.color: warning ? "#EF6C00" : page.accent
                            ColumnLayout {
                                id: rollColumn
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.margins: 10
                                spacing: 4
                                Label {
                                    objectName: "rollNoticeLine"
                                    Layout.fillWidth: true
                                    text: page.settings.rollNotice
                                    font.bold: true
                                    color: rollNotice.warning ? "#E65100" : "#BF360C"
                                    wrapMode: Text.WordWrap
                                }
                                Label {
                                    objectName: "rollNoticeDetail"
                                    Layout.fillWidth: true
                                    text: page.settings.rollNoticeDetail
                                    font.pixelSize: 12
                                    color: rollNotice.warning ? "#E65100" : "#5D4037"
                                    wrapMode: Text.WordWrap
                                }
                            }
                        }
                        Note {
                            text: "Label size, labels across and the gap between labels are set on the Print Labels screen. Most label printers are 203 dpi; 300 dpi is printed on the model's spec sheet."
                        }
                    }
                }

                Section {
                    objectName: "labelSizeSection"
                    visible: !page.driver && !page.settings.commandLanguage
                    icon: "\u{1F4D0}"
                    title: "Label Size"
                    subtitle: "Must match the label roll loaded in the printer"
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: page.settings.sizeChoices
                            delegate: Chip {
                                required property var modelData
                                objectName: "size_" + modelData.id
                                text: modelData.label
                                selected: page.settings.labelSizeId === modelData.id
                                onTapped: page.settings.chooseLabelSize(modelData.id)
                            }
                        }
                    }
                }
            }
        }

        // Action bar
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 68
            color: TC.card
            RowLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                OutlinedButton {
                    objectName: "testPrintButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: !page.settings.testing
                    text: page.settings.testing ? "Testing\u2026" : "Test Print"
                    onClicked: page.settings.testPrint()
                    BusyIndicator {
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        visible: page.settings.testing
                        running: visible
                    }
                }
                Button {
                    objectName: "saveButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Save Settings"
                    font.capitalization: Font.MixedCase
                    Material.foreground: "#FFFFFF"
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 6
                        color: page.accent
                    }
                    onClicked: page.settings.save()
                }
            }
        }
    }
}
