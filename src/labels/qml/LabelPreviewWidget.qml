pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Labels

// The on-screen mock-up of the chosen template on a face of the chosen
// size's proportions, with the store's header lines, and the template's
// description under it. Mostly sample texts: it tells the templates apart,
// it is not the printed label.
Rectangle {
    id: preview
    objectName: "labelPreviewWidget"

    // A template map ("id", "name", "description", "is_fssai_compliant")
    // and a label size map ("id", "name"); null when none is chosen.
    property var templateData: null
    property var sizeData: null
    property string productName: ""
    property bool expiryMonthYearOnly: false
    property string ingredients: ""
    property var allergens: []
    property string businessName: ""
    property string branchName: ""
    property string address: ""
    // The sample prices' symbol: the outlet's.
    property string currencySymbol: ""

    readonly property color accent: "#FF6F00"
    readonly property string templateId: templateData ? String(templateData.id) : ""
    // Any template the mock-up does not know shows the simple content.
    readonly property string contentId: templateId === "minimal" || templateId === "retail"
        || templateId === "compliance_basic" || templateId === "full_compliance" ? templateId : "simple"
    readonly property bool hasPreview: templateData !== null && templateData !== undefined
        && sizeData !== null && sizeData !== undefined

    color: TC.card
    radius: 12
    border.color: TC.border

    LabelPreviewFace {
        id: face
        sizeId: preview.sizeData ? String(preview.sizeData.id) : ""
        businessName: preview.businessName
        branchName: preview.branchName
        address: preview.address
        productName: preview.productName
        ingredients: preview.ingredients
        allergens: preview.allergens ? preview.allergens : []
    }

    function iconFor(id: string): string {
        switch (id) {
        case "simple": return "\u{1F3F7}"
        case "compliance_basic": return "\u2705"
        case "full_compliance": return "\u{1F4CB}"
        case "retail": return "\u{1F6CD}"
        case "minimal": return "\u25AD"
        }
        return "\u{1F5BC}"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            spacing: 8
            Text {
                text: "\u{1F441}"
                font.pixelSize: 18
                color: TC.icon
            }
            Text {
                objectName: "previewTitle"
                text: "Label Preview"
                font.family: "Quicksand"
                font.pixelSize: 18
                font.bold: true
                color: TC.text1
            }
        }

        // Nothing chosen yet.
        Item {
            objectName: "previewEmptyState"
            visible: !preview.hasPreview
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 6
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: preview.iconFor("")
                    font.pixelSize: 56
                    color: TC.text3
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "No Preview Available"
                    font.family: "Quicksand"
                    font.pixelSize: 16
                    font.bold: true
                    color: TC.text2
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Select a template and label size"
                    font.pixelSize: 13
                    color: TC.text3
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "to see the preview"
                    font.pixelSize: 13
                    color: TC.text3
                }
            }
        }

        Flickable {
            id: scroller
            visible: preview.hasPreview
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: content.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: content
                width: scroller.width
                spacing: 12

                // The size strip and the label face.
                Rectangle {
                    width: parent.width
                    height: strip.height + labelFace.height + 24
                    radius: 10
                    color: TC.surface
                    border.color: TC.border

                    RowLayout {
                        id: strip
                        x: 12
                        y: 8
                        width: parent.width - 24
                        height: 24
                        spacing: 6
                        Text {
                            text: "\u{1F4CF}"
                            font.pixelSize: 14
                            color: TC.icon
                        }
                        Text {
                            objectName: "previewSizeName"
                            Layout.fillWidth: true
                            text: preview.sizeData ? String(preview.sizeData.name) : ""
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            font.bold: true
                            color: TC.text2
                        }
                    }

                    Rectangle {
                        id: labelFace
                        objectName: "labelFace"
                        readonly property real maxWidth: parent.width - 24
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: strip.y + strip.height + 8
                        width: Math.min(maxWidth, 480)
                        height: width / face.ratio
                        color: "white"
                        border.color: "#9E9E9E"
                        border.width: 1
                        radius: 4

                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: face.innerMargin
                            spacing: 0

                            Repeater {
                                model: face.headerLines
                                delegate: Text {
                                    required property string modelData
                                    required property int index
                                    Layout.fillWidth: true
                                    horizontalAlignment: Text.AlignHCenter
                                    text: modelData
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: "black"
                                    font.pixelSize: index === 0 ? face.firstHeaderSize : 9
                                    font.bold: index === 0
                                }
                            }
                            Text {
                                visible: face.addressLine.length > 0
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: face.addressLine
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: "black"
                                font.pixelSize: 8
                            }
                            Item {
                                visible: face.headerLines.length > 0 || face.addressLine.length > 0
                                Layout.preferredHeight: 4
                            }
                            Item {
                                id: templateContent
                                Layout.fillWidth: true
                                Layout.fillHeight: true

                                ColumnLayout {
                                    anchors.fill: parent
                                    visible: preview.contentId === "minimal"
                                    spacing: 4
                                    Item { Layout.fillHeight: true }
                                    Text {
                                        Layout.alignment: Qt.AlignHCenter
                                        text: "MANGO PICKLE"
                                        font.bold: true
                                        font.pixelSize: 12
                                        color: "black"
                                    }
                                    Text {
                                        Layout.alignment: Qt.AlignHCenter
                                        text: preview.currencySymbol + "250"
                                        font.weight: Font.Black
                                        font.pixelSize: 18
                                        color: preview.accent
                                    }
                                    BarcodeWidget {
                                        Layout.fillWidth: true
                                        barHeight: 30
                                    }
                                    Item { Layout.fillHeight: true }
                                }

                                ColumnLayout {
                                    anchors.fill: parent
                                    visible: preview.contentId === "retail"
                                    spacing: 4
                                    Rectangle {
                                        Layout.fillWidth: true
                                        implicitHeight: retailName.implicitHeight + 8
                                        color: "#FFF3E0"
                                        radius: 4
                                        Text {
                                            id: retailName
                                            anchors.centerIn: parent
                                            text: "MANGO PICKLE"
                                            font.bold: true
                                            font.pixelSize: 16
                                            color: preview.accent
                                        }
                                    }
                                    Text {
                                        Layout.alignment: Qt.AlignHCenter
                                        text: preview.currencySymbol + "250"
                                        font.weight: Font.Black
                                        font.pixelSize: 32
                                        color: preview.accent
                                    }
                                    Item {
                                        Layout.fillWidth: true
                                        Layout.fillHeight: true
                                        implicitHeight: retailCode.implicitHeight
                                        BarcodeWidget {
                                            id: retailCode
                                            anchors.centerIn: parent
                                            width: parent.width
                                            barHeight: 60
                                            showDigits: true
                                        }
                                    }
                                    RowLayout {
                                        Layout.fillWidth: true
                                        Text {
                                            text: "500g"
                                            font.pixelSize: 11
                                            color: "black"
                                        }
                                        Item { Layout.fillWidth: true }
                                        Text {
                                            text: "Fresh & Authentic"
                                            font.pixelSize: 11
                                            color: "#2E7D32"
                                        }
                                    }
                                }

                                ColumnLayout {
                                    anchors.fill: parent
                                    visible: preview.contentId === "compliance_basic"
                                    spacing: 4
                                    Text {
                                        Layout.fillWidth: true
                                        text: "MANGO PICKLE"
                                        font.bold: true
                                        font.pixelSize: face.tall ? 18 : 14
                                        color: "black"
                                    }
                                    RowLayout {
                                        Layout.fillWidth: true
                                        Text { text: "MRP: " + preview.currencySymbol + "250.00"; font.pixelSize: 11; color: "black" }
                                        Item { Layout.fillWidth: true }
                                        Text { text: "Net Wt: 500g"; font.pixelSize: 11; color: "black" }
                                    }
                                    Item {
                                        Layout.fillWidth: true
                                        Layout.fillHeight: true
                                        implicitHeight: basicCode.implicitHeight
                                        BarcodeWidget {
                                            id: basicCode
                                            anchors.centerIn: parent
                                            width: parent.width
                                            barHeight: 50
                                            showDigits: true
                                        }
                                    }
                                    RowLayout {
                                        Layout.fillWidth: true
                                        Text {
                                            text: preview.expiryMonthYearOnly ? "Exp: Dec 2024" : "Exp: 31/12/2024"
                                            font.pixelSize: 10
                                            color: "black"
                                        }
                                        Item { Layout.fillWidth: true }
                                        Text { text: "Batch: B-2024-001"; font.pixelSize: 10; color: "black" }
                                    }
                                    Text {
                                        text: "\u2714 FSSAI Lic: 12345678901234"
                                        font.pixelSize: 10
                                        color: "black"
                                    }
                                }

                                Flickable {
                                    anchors.fill: parent
                                    visible: preview.contentId === "full_compliance"
                                    clip: true
                                    contentWidth: width
                                    contentHeight: fullColumn.implicitHeight
                                    boundsBehavior: Flickable.StopAtBounds
                                    ColumnLayout {
                                        id: fullColumn
                                        width: parent.width
                                        spacing: 4
                                        Text {
                                            objectName: "fullComplianceName"
                                            Layout.fillWidth: true
                                            text: face.fullName
                                            wrapMode: Text.Wrap
                                            font.bold: true
                                            font.pixelSize: 16
                                            color: "black"
                                        }
                                        RowLayout {
                                            Layout.fillWidth: true
                                            Text { text: "MRP: " + preview.currencySymbol + "250.00"; font.pixelSize: 11; color: "black" }
                                            Item { Layout.fillWidth: true }
                                            Text { text: "Net Wt: 500g"; font.pixelSize: 11; color: "black" }
                                        }
                                        BarcodeWidget {
                                            Layout.fillWidth: true
                                            barHeight: 50
                                            showDigits: true
                                        }
                                        Text {
                                            objectName: "fullComplianceIngredients"
                                            visible: face.fullIngredients.length > 0
                                            Layout.fillWidth: true
                                            text: "Ingredients: " + face.fullIngredients
                                            wrapMode: Text.Wrap
                                            font.pixelSize: 8
                                            color: "black"
                                        }
                                        Rectangle {
                                            objectName: "fullComplianceAllergens"
                                            visible: face.fullAllergens.length > 0
                                            Layout.fillWidth: true
                                            implicitHeight: allergenText.implicitHeight + 6
                                            color: "#FFF3E0"
                                            radius: 3
                                            Text {
                                                id: allergenText
                                                x: 4
                                                y: 3
                                                width: parent.width - 8
                                                text: "ALLERGENS: " + face.fullAllergens
                                                wrapMode: Text.Wrap
                                                font.pixelSize: 7
                                                font.bold: true
                                                color: "#E65100"
                                            }
                                        }
                                        RowLayout {
                                            Layout.fillWidth: true
                                            Text { text: "Pkg: " + face.today; font.pixelSize: 9; color: "black" }
                                            Item { Layout.fillWidth: true }
                                            Text {
                                                text: preview.expiryMonthYearOnly ? "Exp: Dec 2024" : "Exp: 31/12/2024"
                                                font.pixelSize: 9
                                                color: "black"
                                            }
                                        }
                                        RowLayout {
                                            Layout.fillWidth: true
                                            Text { text: "\u2714 FSSAI: 12345678901234"; font.pixelSize: 9; color: "black" }
                                            Item { Layout.fillWidth: true }
                                            Text { text: "Batch: B-2024-001"; font.pixelSize: 9; color: "black" }
                                        }
                                    }
                                }

                                ColumnLayout {
                                    anchors.fill: parent
                                    visible: preview.contentId === "simple"
                                    spacing: 4
                                    Item { Layout.fillHeight: true }
                                    Text {
                                        Layout.alignment: Qt.AlignHCenter
                                        text: "MANGO PICKLE"
                                        font.bold: true
                                        font.pixelSize: face.small ? 14 : 16
                                        color: "black"
                                    }
                                    Text {
                                        Layout.alignment: Qt.AlignHCenter
                                        text: "MRP: " + preview.currencySymbol + "250.00"
                                        font.pixelSize: face.small ? 12 : 14
                                        color: preview.accent
                                    }
                                    BarcodeWidget {
                                        Layout.fillWidth: true
                                        barHeight: 40
                                    }
                                    Text {
                                        Layout.alignment: Qt.AlignHCenter
                                        text: "Pkg: " + face.today
                                        font.pixelSize: 10
                                        color: "#757575"
                                    }
                                    Item { Layout.fillHeight: true }
                                }
                            }
                        }
                    }
                }

                // What the chosen template is.
                Rectangle {
                    objectName: "templateInfo"
                    width: parent.width
                    height: info.implicitHeight + 24
                    radius: 10
                    color: TC.surface
                    border.color: TC.border

                    RowLayout {
                        id: info
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 12
                        Text {
                            Layout.alignment: Qt.AlignTop
                            text: preview.iconFor(preview.templateId)
                            font.pixelSize: 26
                            color: preview.accent
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                objectName: "templateName"
                                Layout.fillWidth: true
                                text: preview.templateData ? String(preview.templateData.name) : ""
                                font.pixelSize: 15
                                font.bold: true
                                color: TC.text1
                            }
                            Text {
                                Layout.fillWidth: true
                                text: preview.templateData ? String(preview.templateData.description) : ""
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                color: TC.text2
                            }
                            Rectangle {
                                objectName: "fssaiBadge"
                                visible: preview.templateData ? preview.templateData.is_fssai_compliant === true : false
                                Layout.topMargin: 4
                                implicitWidth: badgeText.implicitWidth + 16
                                implicitHeight: badgeText.implicitHeight + 8
                                radius: 10
                                color: "#E8F5E9"
                                border.color: "#43A047"
                                Text {
                                    id: badgeText
                                    anchors.centerIn: parent
                                    text: "\u2714 FSSAI Compliant"
                                    font.pixelSize: 11
                                    font.bold: true
                                    color: "#2E7D32"
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
