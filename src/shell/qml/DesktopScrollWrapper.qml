import QtQuick

// Lets the lists inside be dragged with a mouse, trackpad or pen as well as
// by touch.
Item {
    id: wrapper
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }

    function applyTo(item) {
        if (item instanceof Flickable) {
            item.interactive = true
            item.pressDelay = 0
        }
        for (let i = 0; i < item.children.length; ++i)
            applyTo(item.children[i])
    }
    Component.onCompleted: applyTo(holder)
}
