import QtQuick

// A dimmed layer over the whole window holding one centred dialog; a tap on
// the dim part calls dismissed() when the dialog allows it.
Rectangle {
    id: shade
    default property alias content: holder.data
    property bool open: false
    property bool dismissable: true
    property Item host: null
    signal dismissed()
    parent: shade.host && shade.host.Window.window ? shade.host.Window.window.contentItem : shade.host
    anchors.fill: parent
    visible: shade.open
    z: 1000
    color: "#66000000"
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onClicked: {
            if (shade.dismissable)
                shade.dismissed()
        }
    }
    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
