import QtQuick

// Holds its one child at the top centre, at most maxWidth wide.
Item {
    id: frame
    property real maxWidth: 760
    default property Item child
    readonly property real contentWidth: Math.min(frame.width, frame.maxWidth)

    onChildChanged: {
        if (frame.child)
            frame.child.parent = frame
    }
    Binding {
        target: frame.child
        property: "width"
        value: frame.contentWidth
        when: frame.child !== null
    }
    Binding {
        target: frame.child
        property: "x"
        value: (frame.width - frame.contentWidth) / 2
        when: frame.child !== null
    }
    Binding {
        target: frame.child
        property: "height"
        value: frame.height
        when: frame.child !== null
    }
}
