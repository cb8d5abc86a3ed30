import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// A labelled free-text field of the till's sheets, one or more lines high.
Column {
    id: field
    property string label
    property string hint
    property string error
    property int lines: 1
    property int maximumLength: -1
    property color accent: TC.border
    property alias text: area.text

    spacing: 4

    Row {
        spacing: 6
        Text {
            visible: field.accent !== TC.border
            text: "⚠"
            color: field.accent
            font.pixelSize: 14
        }
        Text {
            text: field.label
            color: TC.text1
            font.family: "Quicksand"
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
    // As many lines high as asked, whatever is typed: a longer text
    // scrolls inside, so the fields around keep their place.
    Flickable {
        id: scroller
        width: field.width
        height: 24 * field.lines + 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        TextArea.flickable: TextArea {
            id: area
            objectName: field.objectName + "Input"
            wrapMode: field.lines > 1 ? TextArea.Wrap : TextArea.NoWrap
            placeholderText: field.hint
            leftPadding: 12
            rightPadding: 12
            topPadding: 10
            bottomPadding: 10
            font.family: "Quicksand"
            font.pixelSize: 15
            onTextChanged: {
                if (field.maximumLength >= 0 && area.length > field.maximumLength)
                    area.remove(field.maximumLength, area.length)
            }
            Keys.onReturnPressed: (event) => { event.accepted = field.lines === 1 }
            background: Rectangle {
                radius: 6
                color: "transparent"
                border.width: area.activeFocus ? 2 : 1
                border.color: field.error !== "" ? "#D32F2F"
                              : field.accent !== TC.border ? field.accent
                              : (area.activeFocus ? "#FF6F00" : TC.border)
            }
        }
    }
    Row {
        width: field.width
        visible: field.error !== "" || field.maximumLength >= 0
        Text {
            objectName: field.objectName + "Error"
            width: field.width - counter.width
            wrapMode: Text.WordWrap
            text: field.error
            color: "#D32F2F"
            font.family: "Quicksand"
            font.pixelSize: 12
        }
        Text {
            id: counter
            visible: field.maximumLength >= 0
            text: area.length + "/" + field.maximumLength
            color: TC.text2
            font.family: "Quicksand"
            font.pixelSize: 12
        }
    }
}
