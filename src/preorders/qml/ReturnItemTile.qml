pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.PreOrders

// One returnable line: the tick, name and bill figures; while ticked, the
// quantity stepper and the reason.
Rectangle {
    id: tile
    required property int index
    required property string name
    required property string detail
    required property bool selected
    required property int quantity
    required property bool canDecrease
    required property bool canIncrease
    required property int reasonIndex
    property ReturnItemSheetController sheet
    property color accent: "#F57C00"

    objectName: "returnLine" + index
    implicitHeight: row.implicitHeight + 24
    radius: 10
    color: TC.card
    border.width: selected ? 1.5 : 1
    border.color: selected ? accent : (TC.isDark ? "#424242" : "#E0E0E0")

    MouseArea {
        anchors.fill: parent
        onClicked: tile.sheet.toggle(tile.index)
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 6
        anchors.rightMargin: 12
        spacing: 8

        Rectangle {
            objectName: "lineCheck"
            Layout.leftMargin: 8
            Layout.rightMargin: 4
            implicitWidth: 22
            implicitHeight: 22
            radius: 4
            color: tile.selected ? tile.accent : "transparent"
            border.width: 2
            border.color: tile.selected ? tile.accent : TC.text2
            Label {
                anchors.centerIn: parent
                visible: tile.selected
                text: "\u2713"
                color: "white"
                font.pixelSize: 14
                font.bold: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tile.name
                color: TC.text1
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                objectName: "lineDetail"
                Layout.fillWidth: true
                text: tile.detail
                color: TC.text2
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
        RowLayout {
            objectName: "quantityStepper"
            visible: tile.selected
            spacing: 6
            StepButton {
                objectName: "decrease"
                glyph: "\u2212"
                active: tile.canDecrease
                accent: tile.accent
                onPressed: tile.sheet.decrease(tile.index)
            }
            Label {
                objectName: "quantity"
                Layout.minimumWidth: 24
                horizontalAlignment: Text.AlignHCenter
                text: tile.quantity
                color: TC.text1
                font.pixelSize: 15
                font.bold: true
            }
            StepButton {
                objectName: "increase"
                glyph: "+"
                active: tile.canIncrease
                accent: tile.accent
                onPressed: tile.sheet.increase(tile.index)
            }
        }
        ComboBox {
            objectName: "reasonBox"
            popup.background: PopupFrame { radius: 4 }
            visible: tile.selected
            Layout.preferredWidth: 160
            model: tile.sheet ? tile.sheet.reasonLabels : []
            currentIndex: tile.reasonIndex
            font.pixelSize: 13
            onActivated: index => tile.sheet.setReasonIndex(tile.index, index)
        }
    }

    component StepButton: Rectangle {
        id: step
        property string glyph
        property bool active
        property color accent
        signal pressed()
        implicitWidth: 30
        implicitHeight: 30
        radius: 6
        color: active ? Qt.rgba(accent.r, accent.g, accent.b, 0.12) : (TC.isDark ? "#2A2A2A" : "#EEEEEE")
        border.color: active ? Qt.rgba(accent.r, accent.g, accent.b, 0.5) : (TC.isDark ? "#424242" : "#E0E0E0")
        Label {
            anchors.centerIn: parent
            text: step.glyph
            color: step.active ? step.accent : "#9E9E9E"
            font.pixelSize: 16
            font.bold: true
        }
        MouseArea {
            anchors.fill: parent
            enabled: step.active
            onClicked: step.pressed()
        }
    }
}
