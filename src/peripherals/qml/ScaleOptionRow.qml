import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Shell

// One option of the scale: a title, an explanation and a switch; tinted
// while its option is on where the page asks for it.
Rectangle {
    id: row
    property string title
    property string explanation
    property bool checked
    property bool tinted
    signal toggled(bool on)

    Layout.fillWidth: true
    implicitHeight: texts.implicitHeight + 20
    radius: 8
    color: row.tinted ? (TC.isDark ? "#33240F" : "#FFF3E0") : (TC.isDark ? TC.chip : "#FAFAFA")
    border.color: row.tinted ? (TC.isDark ? "#8A5A1C" : "#FFB74D") : TC.border

    RowLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10
        ColumnLayout {
            id: texts
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: row.title
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: TC.text1
            }
            Label {
                Layout.fillWidth: true
                text: row.explanation
                wrapMode: Text.WordWrap
                font.pixelSize: 12
                color: TC.text2
            }
        }
        Switch {
            objectName: row.objectName + "Switch"
            checked: row.checked
            onToggled: row.toggled(checked)
        }
    }
}
