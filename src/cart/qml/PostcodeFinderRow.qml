pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Cart

// The postcode search at the top of a new address; hidden for good when the
// back office offers no address search.
ColumnLayout {
    id: row
    // None while an address is edited: the row is hidden then.
    property PostcodeFinder finder: null
    readonly property bool live: finder !== null

    objectName: "postcodeFinder"
    visible: live && finder.available
    spacing: 4

    Label {
        text: "Find address by postcode"
        font.pixelSize: 12
        color: TC.text2
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        TextField {
            objectName: "finderQuery"
            Layout.fillWidth: true
            placeholderText: "e.g. LS1 4AP"
            maximumLength: 9
            leftPadding: 32
            validator: RegularExpressionValidator { regularExpression: /[A-Za-z0-9 ]*/ }
            text: row.live ? row.finder.query : ""
            onTextEdited: row.finder.query = text
            onAccepted: row.finder.search()
            Label {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "\u{1F50D}"
                color: TC.text2
            }
        }
        Button {
            objectName: "finderButton"
            text: row.live ? row.finder.buttonText : ""
            enabled: row.live && !row.finder.searching
            onClicked: row.finder.search()
        }
    }
    ComboBox {
        objectName: "finderResults"
        popup.background: PopupFrame { radius: 4 }
        Layout.fillWidth: true
        visible: row.live && row.finder.resultLabels.length > 0
        model: row.live ? row.finder.resultLabels : []
        currentIndex: row.live ? row.finder.chosenIndex : -1
        displayText: currentIndex < 0 && row.live ? row.finder.resultsHint : currentText
        onActivated: index => row.finder.pick(index)
    }
    Label {
        objectName: "finderError"
        Layout.fillWidth: true
        visible: text !== ""
        text: row.live ? row.finder.errorText : ""
        color: "#EF6C00"
        wrapMode: Text.WordWrap
    }
}
