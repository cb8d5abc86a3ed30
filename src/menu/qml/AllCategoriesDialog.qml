pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Menu
import Brelvo.Shell

// Every entry of the bars as chips, with a search by name. Only a chip
// gives a result; the close button and a tap outside leave the selection.
Popup {
    id: dialog
    required property MenuViewModel menu
    required property CategoryBarsController bars
    property string query
    // The selection as it was when the dialog opened.
    property string selectedId
    // The entries shown, read again at each opening and each edit.
    property var entries: []
    signal picked(string id)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    parent: Overlay.overlay
    width: Math.min(760, (parent ? parent.width : 800) - 48)
    height: Math.min(560, (parent ? parent.height : 600) - 48)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 20
    onAboutToShow: {
        query = "";
        search.text = "";
        selectedId = menu.selectedCategoryId;
        entries = bars.matchingCategories(query);
    }
    onQueryChanged: entries = bars.matchingCategories(query)
    background: PopupFrame {
        radius: 16
    }

    Item {
        objectName: "allCategoriesDialog"
        anchors.fill: parent

        Text {
            id: title
            text: "All categories"
            color: TC.text1
            font.pixelSize: 20
            font.bold: true
        }
        ToolButton {
            id: closeButton
            objectName: "closeAllCategories"
            anchors.right: parent.right
            anchors.verticalCenter: title.verticalCenter
            text: "\u2715"
            ToolTip.visible: hovered
            ToolTip.text: "Close"
            onClicked: dialog.close()
        }
        TextField {
            id: search
            objectName: "categorySearch"
            anchors.top: closeButton.bottom
            anchors.topMargin: 8
            width: parent.width
            placeholderText: "Search categories"
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextEdited: dialog.query = text
        }
        Flickable {
            anchors.top: search.bottom
            anchors.topMargin: 14
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: flow.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Flow {
                id: flow
                width: parent.width
                spacing: 10
                // Kept by category: a letter typed keeps the chips that
                // still match.
                Repeater {
                    model: KeyedRowsModel {
                        id: entryRows
                        rows: dialog.entries
                    }
                    delegate: CategoryChip {
                        required property var row
                        objectName: "dialogChip_" + row.id
                        label: row.name
                        isSpecialGroup: row.special
                        isSelected: row.id === dialog.selectedId
                        onTapped: {
                            dialog.close();
                            dialog.picked(row.id);
                        }
                    }
                }
            }
            Text {
                objectName: "noCategoriesMatch"
                visible: entryRows.count === 0
                anchors.horizontalCenter: parent.horizontalCenter
                y: 40
                text: "No categories match"
                color: TC.text2
                font.pixelSize: 15
            }
        }
    }
}
