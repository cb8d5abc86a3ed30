import QtQuick
import Brelvo.Shell
import QtQuick.Controls
import Brelvo.Labels

// The "Item" cell of a label row: the chosen product's name; a tap asks the
// screen for its search dialog.
Rectangle {
    id: dropdown
    objectName: "productDropdown"

    required property LabelPrintingController controller
    property string selectedProductId: ""
    property string hint: "Select item"
    signal searchRequested()

    // Reread once products load. The reads are part of the expression: QML
    // compiled to C++ drops a read whose value is unused, and with it the
    // binding's dependency.
    readonly property string selectedName: dropdown.controller && dropdown.controller.productCount >= 0
                                           && search.controller ? search.nameOf(dropdown.selectedProductId) : ""
    readonly property alias search: search

    implicitWidth: 220
    implicitHeight: 40
    radius: 6
    color: TC.card
    border.color: TC.border

    // Names only.
    LabelProductSearch {
        id: search
        controller: dropdown.controller
    }

    Label {
        objectName: "productDropdownText"
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 28
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        text: dropdown.selectedName !== "" ? dropdown.selectedName : dropdown.hint
        color: dropdown.selectedName !== "" ? TC.text1 : TC.icon
    }
    Label {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: "\u25BE"
        color: TC.text2
    }
    MouseArea {
        anchors.fill: parent
        onClicked: dropdown.searchRequested()
    }
}
