import QtQuick
import Brelvo.Shell
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Labels

// The label table's one product search dialog, over the controller's
// products: the screen opens it for a row and hands the choice to it.
Popup {
    id: dialog
    objectName: "productSearchDialog"

    required property LabelPrintingController controller
    // Marked in the list: the product the row has now.
    property string selectedProductId: ""
    signal productChosen(string productId)

    readonly property alias search: search

    function showFor(productId: string) {
        dialog.selectedProductId = productId;
        search.reset();
        searchBox.clear();
        dialog.open();
        searchBox.forceActiveFocus();
    }

    LabelProductSearch {
        id: search
        controller: dialog.controller
        selectedId: dialog.selectedProductId
        onChosen: productId => {
            dialog.productChosen(productId);
            dialog.close();
        }
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 500
    height: 600
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 16
    background: PopupFrame {
        radius: 12
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "Select Product"
                font.pixelSize: 18
                font.bold: true
                color: TC.text1
            }
            ToolButton {
                objectName: "productSearchClose"
                text: "\u2715"
                onClicked: dialog.close()
            }
        }

        TextField {
            id: searchBox
            objectName: "productSearchBox"
            Layout.fillWidth: true
            placeholderText: "Search by name, PLU code or barcode..."
            rightPadding: clearButton.visible ? clearButton.width + 8 : 8
            onTextChanged: search.query = text
            ToolButton {
                id: clearButton
                objectName: "productSearchClear"
                visible: searchBox.text.length > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2715"
                onClicked: searchBox.clear()
            }
        }

        Label {
            objectName: "productSearchCount"
            text: search.count + " products found"
            font.pixelSize: 12
            color: TC.text2
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: results
                objectName: "productSearchResults"
                anchors.fill: parent
                clip: true
                visible: search.count > 0
                model: search
                spacing: 4
                delegate: ItemDelegate {
                    id: entry
                    required property string productId
                    required property string name
                    required property string pluCode
                    required property string price
                    required property bool selected
                    width: ListView.view.width
                    height: 56
                    objectName: "productEntry_" + entry.productId
                    onClicked: entry.ListView.view.model.choose(entry.productId)
                    background: Rectangle {
                        radius: 6
                        color: entry.selected ? TC.tint : TC.card
                        border.color: entry.selected ? "#FFB74D" : TC.divider
                    }
                    contentItem: Item {
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        anchors.rightMargin: 28
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: entry.name
                            elide: Text.ElideRight
                            font.bold: entry.selected
                            font.weight: entry.selected ? Font.Bold : Font.Medium
                            color: TC.text1
                        }
                        Label {
                            Layout.fillWidth: true
                            text: (entry.pluCode !== "" ? "PLU: " + entry.pluCode + "  " : "") + entry.price
                            font.pixelSize: 12
                            color: TC.text2
                        }
                    }
                    Label {
                        visible: entry.selected
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u2713"
                        color: "#FF6F00"
                        font.pixelSize: 18
                    }
                    }
                }
            }

            Label {
                objectName: "productSearchEmpty"
                anchors.centerIn: parent
                visible: search.count === 0
                text: "No products found"
                color: TC.icon
                font.pixelSize: 15
            }
        }
    }
}
