pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Menu
import Brelvo.Shell

// The strip of entries above the products grid, ending in the All button
// that opens the searchable dialog of every entry.
Rectangle {
    id: strip
    objectName: "categoryStrip"
    required property MenuViewModel menu
    required property CategoryBarsController bars
    readonly property bool empty: menu.displayCategories.count === 0

    implicitHeight: 72
    color: TC.surface

    // Centres the selected chip once it is laid out.
    function revealSelected() {
        revealTimer.restart();
    }
    // After the next frame, when the chip exists.
    Timer {
        id: revealTimer
        interval: 0
        onTriggered: {
            const index = strip.bars.indexOfDisplayed(strip.menu.selectedCategoryId);
            if (index < 0 || !list.visible)
                return;
            const item = list.itemAtIndex(index);
            if (!item)
                return;
            const target = item.x + item.width / 2 - list.width / 2;
            const maxX = Math.max(0, list.contentWidth - list.width);
            scroll.to = Math.max(0, Math.min(maxX, target)) + list.originX;
            scroll.restart();
        }
    }
    Component.onCompleted: revealSelected()
    Connections {
        target: strip.menu
        function onSelectedCategoryIdChanged() { strip.revealSelected(); }
    }

    Spinner {
        anchors.centerIn: parent
        visible: strip.menu.isCategoriesLoading
        size: 28
        strokeWidth: 3
    }
    Text {
        objectName: strip.menu.errorMessage.length > 0 ? "stripError" : "stripEmpty"
        anchors.centerIn: parent
        visible: !strip.menu.isCategoriesLoading && strip.empty
        text: strip.menu.errorMessage.length > 0 ? "Error: " + strip.menu.errorMessage
                                                 : "No categories"
        color: strip.menu.errorMessage.length > 0 ? "#D32F2F" : TC.text2
        font.pixelSize: 14
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }

    ListView {
        id: list
        objectName: "stripList"
        visible: !strip.menu.isCategoriesLoading && !strip.empty
        anchors.left: parent.left
        anchors.right: divider.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 10
        orientation: ListView.Horizontal
        spacing: 10
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: strip.menu.displayCategories
        delegate: Item {
            id: cell
            required property string categoryId
            required property string name
            required property bool specialGroup
            width: chip.width
            height: list.height
            CategoryChip {
                id: chip
                objectName: "stripChip_" + cell.categoryId
                anchors.verticalCenter: parent.verticalCenter
                width: implicitWidth
                label: cell.name
                isSpecialGroup: cell.specialGroup
                isSelected: cell.categoryId === strip.menu.selectedCategoryId
                onTapped: strip.menu.selectCategory(cell.categoryId)
            }
        }
        NumberAnimation {
            id: scroll
            target: list
            property: "contentX"
            duration: 250
            easing.type: Easing.OutCubic
        }
    }

    Rectangle {
        id: divider
        visible: list.visible
        anchors.right: allButton.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 1
        height: 40
        color: TC.divider
    }
    Rectangle {
        id: allButton
        objectName: "allButton"
        visible: list.visible
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: allText.implicitWidth + 44
        height: 48
        radius: 12
        color: TC.chip
        border.color: TC.border
        Row {
            anchors.centerIn: parent
            spacing: 6
            Text {
                text: "\u25A6"
                color: TC.text1
                font.pixelSize: 16
            }
            Text {
                id: allText
                text: strip.bars.allLabel
                color: TC.text1
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }
        TapHandler {
            onTapped: allDialog.open()
        }
    }

    AllCategoriesDialog {
        id: allDialog
        menu: strip.menu
        bars: strip.bars
        onPicked: id => strip.menu.selectCategory(id)
    }
}
