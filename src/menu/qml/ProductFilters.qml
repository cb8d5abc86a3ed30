import QtQuick
import Brelvo.Shell
import Brelvo.Menu

// The FILTERS button at the top of the side panel; no space at all when no
// section is offered.
Item {
    id: filters
    required property MenuViewModel menu
    required property ProductFilterOptions options
    readonly property bool active: options.activeCount > 0
    readonly property color accent: "#FF6F00"
    // Window width steps the text down on wide screens.
    property real screenWidth: 1280

    visible: options.available
    implicitHeight: visible ? 48 : 0
    implicitWidth: 200

    Rectangle {
        id: button
        objectName: "filtersButton"
        anchors.fill: parent
        radius: 10
        color: filters.active ? filters.accent : TC.card
        border.width: filters.active ? 0 : 1
        border.color: TC.border
        Row {
            anchors.centerIn: parent
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2630"
                color: filters.active ? "white" : TC.text1
                font.pixelSize: filters.screenWidth > 1200 ? 14 : filters.screenWidth > 1000 ? 15 : 16
            }
            Text {
                objectName: "filtersLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: filters.options.label
                color: filters.active ? "white" : TC.text1
                font.pixelSize: filters.screenWidth > 1200 ? 13 : filters.screenWidth > 1000 ? 14 : 15
                font.bold: true
                elide: Text.ElideRight
            }
        }
        TapHandler {
            onTapped: sheet.open()
        }
    }

    FilterSheet {
        id: sheet
        menu: filters.menu
        options: filters.options
    }
}
