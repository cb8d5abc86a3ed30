import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// A settings section: heading, one line of explanation, then its content.
ColumnLayout {
    id: section
    required property string title
    required property string explanation
    default property alias content: body.data

    spacing: 6
    Label {
        Layout.fillWidth: true
        text: section.title
        color: TC.text1
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }
    Label {
        Layout.fillWidth: true
        text: section.explanation
        color: TC.text2
        font.pixelSize: 13
        wrapMode: Text.WordWrap
    }
    ColumnLayout {
        id: body
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 10
    }
}
