import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Till

// A till money field: its label, the outlet's currency symbol before the
// amount, the hint "0.00",
// only digits with at most two decimals kept, an explanatory line and the
// check's message.
Column {
    id: field
    property string label
    property string helper
    property string error
    property alias text: input.text
    property alias input: input
    signal edited(string text)

    spacing: 4

    Text {
        text: field.label
        color: TC.text1
        font.family: "Quicksand"
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
    TextField {
        id: input
        objectName: field.objectName + "Input"
        width: field.width
        leftPadding: prefix.implicitWidth + 14
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        placeholderText: "0.00"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        font.family: "Quicksand"
        font.pixelSize: 15
        onTextEdited: {
            const kept = TillAmount.filter(input.text)
            if (kept !== input.text)
                input.text = kept
            field.edited(input.text)
        }
        background: Rectangle {
            implicitHeight: 44
            radius: 6
            color: "transparent"
            border.width: input.activeFocus ? 2 : 1
            border.color: field.error !== "" ? "#D32F2F" : (input.activeFocus ? "#FF6F00" : TC.border)
        }
        Text {
            id: prefix
            objectName: field.objectName + "Prefix"
            x: 12
            y: input.topPadding
            height: input.height - input.topPadding - input.bottomPadding
            verticalAlignment: Text.AlignVCenter
            text: TillAmount.prefix()
            color: TC.text2
            font: input.font
        }
    }
    Text {
        visible: field.helper !== ""
        width: field.width
        wrapMode: Text.WordWrap
        text: field.helper
        color: TC.text2
        font.family: "Quicksand"
        font.pixelSize: 12
    }
    Text {
        objectName: field.objectName + "Error"
        visible: field.error !== ""
        width: field.width
        wrapMode: Text.WordWrap
        text: field.error
        color: "#D32F2F"
        font.family: "Quicksand"
        font.pixelSize: 12
    }
}
