pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Auth

// The login page: the brand column on the left; on the right the employee
// picker, the PIN dots and keypad, Sign In and Exit.
Rectangle {
    id: page
    required property LoginController controller
    property int fadeDuration: 800
    readonly property color accent: "#FF6F00"
    readonly property color errorColor: "#D32F2F"

    color: TC.page
    focus: true

    LoginScreenState {
        id: screenState
        controller: page.controller
        windowWidth: page.width
        windowHeight: page.height
    }

    NumberAnimation on opacity {
        from: 0
        to: 1
        duration: page.fadeDuration
        easing.type: Easing.InOutQuad
    }

    Component.onCompleted: {
        screenState.opened()
        employeeField.forceActiveFocus()
    }
    Component.onDestruction: screenState.closed()

    Connections {
        target: screenState
        function onFieldFocusReleased() { page.forceActiveFocus() }
        function onListOpenChanged() { page.placeList() }
        function onScrollRequested(offset) {
            scrollAnimation.to = Math.max(0, Math.min(offset, employeeList.contentHeight - employeeList.height))
            scrollAnimation.restart()
        }
    }
    onWidthChanged: placeList()
    onHeightChanged: placeList()

    function placeList() {
        const p = employeeField.mapToItem(page, 0, 0)
        listPanel.x = p.x
        listPanel.y = p.y + 45
        listPanel.width = employeeField.width
    }

    // ---------------------------------------------------------------- brand
    Rectangle {
        id: brandColumn
        objectName: "brandColumn"
        width: (page.width - divider.width) * 2 / 5
        height: page.height
        color: TC.card

        Column {
            id: brandTop
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: screenState.brandMargin
            anchors.rightMargin: screenState.brandMargin
            y: 48 + (helpBlock.y - 48 - height) / 2
            spacing: 0

            Image {
                objectName: "productLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                width: screenState.logoWidth
                height: screenState.logoWidth * 0.8
                fillMode: Image.PreserveAspectFit
                source: "qrc:/" + screenState.logoPath
            }
            Item { width: 1; height: screenState.logoGap }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Smart POS for\nEvery Kind of Business"
                color: TC.text1
                font.family: "Quicksand"
                font.pixelSize: screenState.taglineFont
                font.bold: true
                lineHeight: 1.3
            }
            Item { width: 1; height: screenState.taglineGap }
            Flow {
                id: pills
                width: parent.width
                spacing: 8
                Repeater {
                    model: ["Restaurant", "Cafe", "Bakery", "Sweet Store", "Retail"]
                    delegate: Rectangle {
                        id: pill
                        required property string modelData
                        width: pillRow.implicitWidth + 20
                        height: 30
                        radius: 15
                        color: TC.chip
                        border.color: TC.border
                        Row {
                            id: pillRow
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 8
                                height: 8
                                radius: 4
                                color: page.accent
                            }
                            Text {
                                text: pill.modelData
                                color: TC.text2
                                font.family: "Quicksand"
                                font.pixelSize: 13
                                font.bold: true
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: helpBlock
            objectName: "helpBlock"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: screenState.brandMargin
            anchors.rightMargin: screenState.brandMargin
            anchors.bottomMargin: 32 + 8
            height: helpColumn.implicitHeight + 2 * screenState.helpPadding
            radius: 12
            color: TC.chip
            border.color: TC.border

            Column {
                id: helpColumn
                anchors.fill: parent
                anchors.margins: screenState.helpPadding
                spacing: 0
                Row {
                    spacing: 8
                    Text {
                        text: "?"
                        color: page.accent
                        font.pixelSize: screenState.helpIcon
                        font.bold: true
                    }
                    Text {
                        text: "Need Help?"
                        color: TC.text1
                        font.family: "Quicksand"
                        font.pixelSize: screenState.helpHeadingFont
                        font.bold: true
                    }
                }
                Item { width: 1; height: screenState.helpPadding * 0.6 }
                ContactLine {
                    width: parent.width
                    icon: "\u260E"
                    iconSize: screenState.helpIcon * 0.9
                    label: "Call Support"
                    value: screenState.supportPhone
                    labelSize: screenState.helpLabelFont
                    valueSize: screenState.helpValueFont
                    accent: page.accent
                }
                Item { width: 1; height: screenState.helpPadding * 0.5 }
                ContactLine {
                    width: parent.width
                    icon: "\u2709"
                    iconSize: screenState.helpIcon * 0.9
                    label: "Email Support"
                    value: screenState.supportEmail
                    labelSize: screenState.helpLabelFont
                    valueSize: screenState.helpValueFont
                    accent: page.accent
                }
            }
        }
    }

    Rectangle {
        id: divider
        x: brandColumn.width
        width: 3
        height: page.height
        color: TC.border
    }

    // ---------------------------------------------------------------- login
    Item {
        id: loginColumn
        objectName: "loginColumn"
        x: divider.x + divider.width
        width: page.width - x
        height: page.height

        Column {
            id: content
            anchors.centerIn: parent
            width: Math.min(400, loginColumn.width - 2 * screenState.loginMargin)
            spacing: 0

            Text {
                objectName: "welcomeTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Welcome Back"
                color: TC.text1
                font.family: "Quicksand"
                font.pixelSize: screenState.welcomeFont
                font.bold: true
            }
            Item { width: 1; height: 3 }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Select your profile and enter PIN"
                color: TC.text2
                font.family: "Quicksand"
                font.pixelSize: screenState.subtitleFont
            }
            Item { width: 1; height: screenState.blockSpacing }

            TextField {
                id: employeeField
                objectName: "employeeField"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(380, parent.width)
                placeholderText: "Select employee"
                text: page.controller.searchText
                leftPadding: 40
                rightPadding: clearButton.visible ? 40 : 12
                font.family: "Quicksand"
                font.pixelSize: 15
                color: TC.text1
                onTextEdited: screenState.onFieldTextEdited(text)

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u263A"
                    font.pixelSize: 16
                    color: TC.icon
                }
                ToolButton {
                    id: clearButton
                    objectName: "clearEmployeeButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: employeeField.text.length > 0
                    text: "\u2715"
                    focusPolicy: Qt.NoFocus
                    onClicked: screenState.clearField()
                }
            }
            Item { width: 1; height: screenState.blockSpacing }

            // PIN block
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Enter 6-Digit PIN"
                color: TC.text2
                font.family: "Quicksand"
                font.pixelSize: screenState.pinLabelFont
                font.bold: true
            }
            Item { width: 1; height: screenState.pinLabelGap }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                Repeater {
                    model: screenState.pinLength
                    delegate: Item {
                        id: dotCell
                        required property int index
                        readonly property bool filled: index < screenState.pin.length
                        width: screenState.dotSize * 1.5
                        height: screenState.dotSize
                        Rectangle {
                            objectName: "pinDot" + dotCell.index
                            anchors.centerIn: parent
                            width: screenState.dotSize
                            height: screenState.dotSize
                            radius: width / 2
                            color: dotCell.filled ? page.accent : "transparent"
                            border.width: 2.5
                            border.color: dotCell.filled ? page.accent : TC.text3
                            Behavior on color { ColorAnimation { duration: 200 } }
                            Behavior on border.color { ColorAnimation { duration: 200 } }
                        }
                    }
                }
            }
            Item {
                width: 1
                height: errorLine.visible ? screenState.pinLabelGap * 0.6 : 0
            }
            Text {
                id: errorLine
                objectName: "errorLine"
                visible: page.controller.errorMessage.length > 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: page.controller.errorMessage
                color: page.errorColor
                font.family: "Quicksand"
                font.pixelSize: screenState.pinLabelFont * 0.85
                font.bold: true
            }
            Item { width: 1; height: screenState.blockSpacing * 0.6 }

            Grid {
                anchors.horizontalCenter: parent.horizontalCenter
                columns: 3
                spacing: screenState.keySpacing
                Repeater {
                    model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "clear", "0", "back"]
                    delegate: Rectangle {
                        id: key
                        required property string modelData
                        readonly property bool digit: modelData !== "clear" && modelData !== "back"
                        objectName: "keypadKey" + modelData
                        width: screenState.keySize
                        height: screenState.keySize
                        radius: 14
                        color: keyTap.pressed ? Qt.darker(TC.card, 1.08) : TC.card
                        border.color: TC.border
                        Text {
                            anchors.centerIn: parent
                            text: key.digit ? key.modelData : (key.modelData === "clear" ? "\u2715" : "\u232B")
                            color: key.modelData === "clear" ? page.errorColor : (key.digit ? TC.text1 : TC.icon)
                            font.family: "Quicksand"
                            font.pixelSize: key.digit ? screenState.keyFont : screenState.keyIcon * 0.8
                            font.bold: key.digit
                        }
                        TapHandler {
                            id: keyTap
                            onTapped: {
                                if (key.digit)
                                    screenState.onNumberTap(key.modelData)
                                else if (key.modelData === "clear")
                                    screenState.onClear()
                                else
                                    screenState.onBackspace()
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: screenState.blockSpacing }

            Button {
                id: signIn
                objectName: "signInButton"
                width: parent.width
                height: 50
                enabled: screenState.canSignIn
                onClicked: screenState.handleLogin()
                background: Rectangle {
                    radius: 12
                    color: signIn.enabled ? page.accent : Qt.rgba(1, 0.435, 0, 0.35)
                }
                contentItem: Item {
                    Spinner {
                        objectName: "signInSpinner"
                        anchors.centerIn: parent
                        visible: page.controller.isLoading
                        size: 24
                        strokeWidth: 3
                        color: "#FFFFFF"
                    }
                    Row {
                        anchors.centerIn: parent
                        visible: !page.controller.isLoading
                        spacing: 8
                        Text {
                            text: "\u279C"
                            color: "#FFFFFF"
                            font.pixelSize: 18
                        }
                        Text {
                            text: "Sign In"
                            color: "#FFFFFF"
                            font.family: "Quicksand"
                            font.pixelSize: 17
                            font.bold: true
                        }
                    }
                }
            }
        }

        FilledButton {
            id: exitButton
            objectName: "exitButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 20
            anchors.bottomMargin: 20
            height: 40
            text: "Exit"
            fill: TC.text2
            outlined: true
            focusPolicy: Qt.NoFocus
            onClicked: page.controller.exitApp()
        }
    }

    // ---------------------------------------------------------------- list
    Rectangle {
        id: listPanel
        objectName: "employeeList"
        visible: screenState.listOpen
        height: Math.min(240, employeeList.contentHeight + 16)
        radius: 10
        color: TC.card
        border.color: TC.border
        z: 10

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 4
            z: -1
            radius: 10
            color: Qt.rgba(0, 0, 0, 0.12)
            anchors.leftMargin: -2
            anchors.rightMargin: -2
            anchors.bottomMargin: -6
        }

        ListView {
            id: employeeList
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            clip: true
            // Kept by employee: a letter typed keeps the rows that still match.
            model: KeyedRowsModel {
                rows: page.controller.filteredUsers
            }
            boundsBehavior: Flickable.StopAtBounds

            NumberAnimation {
                id: scrollAnimation
                target: employeeList
                property: "contentY"
                duration: 120
                easing.type: Easing.OutCubic
            }

            delegate: Rectangle {
                id: employee
                required property var row
                required property int index
                objectName: "employeeRow" + index
                width: ListView.view.width
                height: 64
                color: index === screenState.highlightIndex ? Qt.rgba(1, 0.435, 0, 0.10) : "transparent"

                UserAvatar {
                    id: avatar
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    size: 40
                    name: employee.row.name
                    image: employee.row.image
                }
                Column {
                    anchors.left: avatar.right
                    anchors.leftMargin: 12
                    anchors.right: badge.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        text: employee.row.name
                        color: TC.text1
                        font.family: "Quicksand"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        text: employee.row.email
                        color: TC.text2
                        font.family: "Quicksand"
                        font.pixelSize: 12
                    }
                }
                Rectangle {
                    id: badge
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: roleText.implicitWidth + 16
                    height: 22
                    radius: 11
                    color: Qt.rgba(1, 0.435, 0, 0.12)
                    Text {
                        id: roleText
                        anchors.centerIn: parent
                        text: employee.row.role
                        color: page.accent
                        font.family: "Quicksand"
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    visible: employee.index < page.controller.filteredCount - 1
                    color: TC.divider
                }
                // The PIN keypad lies under the list.
                ExclusiveTapHandler {
                    onTapped: screenState.selectUser(employee.index)
                }
            }
        }
    }
}
