import QtQuick
import Brelvo.Shell

// A round avatar: the picture when it loads, else a neutral circle with a
// letter (the first of the name, or "?" without one) or the given initials.
Rectangle {
    id: avatar
    property real size: 40
    property string name
    property string image
    property string initials: name.length > 0 ? name.charAt(0).toUpperCase() : "?"
    property real fontSize: size * 0.42
    property color letterColor: TC.text2
    readonly property bool pictureShown: picture.status === Image.Ready

    width: size
    height: size
    radius: size / 2
    color: TC.chip
    border.color: TC.border
    clip: true

    Picture {
        id: picture
        objectName: "avatarPicture"
        anchors.fill: parent
        visible: avatar.pictureShown
        address: avatar.image
        fillMode: Image.PreserveAspectCrop
    }
    Spinner {
        anchors.centerIn: parent
        visible: picture.status === Image.Loading
        size: avatar.size * 0.35
    }
    Text {
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready && picture.status !== Image.Loading
        text: avatar.initials
        color: avatar.letterColor
        font.family: "Quicksand"
        font.pixelSize: avatar.fontSize
        font.bold: true
    }
}
