import QtQuick
import QtQuick.Controls
import Brelvo.Shell

// One labelled value of the product details.
Row {
    id: detail
    property string glyph
    property string label
    property string value
    property color tone: TC.text1

    spacing: 6
    Label {
        width: 22
        text: detail.glyph
        color: TC.text3
    }
    Label {
        width: 120
        text: detail.label
        color: TC.text2
        font.weight: Font.DemiBold
    }
    Label {
        text: " : "
        color: TC.text2
    }
    Label {
        objectName: "value"
        width: Math.max(40, (detail.parent ? detail.parent.width : 300) - 170)
        text: detail.value
        color: detail.tone
        wrapMode: Text.Wrap
    }
}
