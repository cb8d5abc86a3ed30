import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.App
import Brelvo.Till
import Brelvo.PreOrders
import Brelvo.Stock
import Brelvo.CartPanel
import Brelvo.Tables
import Brelvo.Feeds
import Brelvo.Updater
import Brelvo.CallerId

// The application root: the routed screens (the splash screen first) in one
// stack that follows the navigator, and the notice messenger.
Item {
    id: root
    required property AppNavigator navigator

    // The transition of the page being entered.
    property string enterKind: "fade"
    property int enterDuration: 300
    property bool opening: false
    // Keys no screen took come here (see the ways back below).
    focus: true

    Rectangle {
        anchors.fill: parent
        color: TC.page
    }

    StackView {
        id: stack
        objectName: "routeStack"
        anchors.fill: parent

        pushEnter: Transition {
            NumberAnimation {
                property: "opacity"
                from: root.enterKind === "fade" ? 0 : 1
                to: 1
                duration: root.enterDuration
            }
            NumberAnimation {
                property: "x"
                from: root.enterKind === "slide" ? stack.width : 0
                to: 0
                duration: root.enterDuration
                easing.type: Easing.OutCubic
            }
        }
        pushExit: Transition {
            PauseAnimation { duration: root.enterDuration }
        }
        replaceEnter: stack.pushEnter
        replaceExit: stack.pushExit
        popEnter: Transition {
            PauseAnimation { duration: 0 }
        }
        popExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
        }
    }

    Component {
        id: routePage
        RoutePage {}
    }

    // Opens asked for while the stack is still in a push, run once it ended.
    property var deferredOpens: []
    Timer {
        id: deferredOpen
        interval: 0
        onTriggered: {
            const next = root.deferredOpens.shift()
            if (next)
                navigatorConnections.onOpenRequested(next.page, next.mode)
            if (root.deferredOpens.length > 0)
                deferredOpen.start()
        }
    }

    Connections {
        id: navigatorConnections
        target: root.navigator
        function onOpenRequested(page, mode) {
            // A screen that navigates while it is being created (the demo
            // build's splash) would hit a stack still in its push.
            if (root.opening) {
                root.deferredOpens.push({ page: page, mode: mode })
                deferredOpen.start()
                return
            }
            root.opening = true
            root.enterKind = page.transition
            root.enterDuration = page.duration
            const props = {
                serial: page.serial,
                route: page.route,
                screenUrl: page.url,
                screenProperties: page.properties,
                navigator: root.navigator
            }
            if (mode === AppNavigator.Push || stack.depth === 0)
                stack.push(routePage, props)
            else if (mode === AppNavigator.Replace)
                stack.replace(stack.currentItem, routePage, props)
            else
                stack.replace(null, routePage, props)
            root.opening = false
        }
        function onPopRequested(count) {
            stack.pop(stack.get(Math.max(0, stack.depth - 1 - count)))
        }
    }

    TillSheetLayer {
        anchors.fill: parent
    }
    PreOrderDialogLayer {
        anchors.fill: parent
    }
    StockAlertsLayer {
        anchors.fill: parent
    }
    IncomingOrdersLayer {
        anchors.fill: parent
    }
    // The manager-approval dialogs, over whichever screen asked.
    Loader {
        active: ApprovalHost.flow !== null
        sourceComponent: ApprovalDialogs {
            flow: ApprovalHost.flow
        }
    }
    // The manager's code for an approval, over the reason dialog.
    ApprovalCodeLayer {
        anchors.fill: parent
    }
    FloorSheetLayer {
        anchors.fill: parent
    }
    // The ways back a person tries, unless the current screen refuses it:
    // the back key, Alt+Left and the mouse's back button anywhere, and
    // Escape and Backspace that nothing on the screen took (a field keeps
    // its Backspace, a dialog its Escape).
    Shortcut {
        sequences: ["Back", "Alt+Left"]
        onActivated: root.navigator.pop()
    }
    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: root.navigator.pop()
    }
    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Escape || event.key === Qt.Key_Backspace) && event.modifiers === Qt.NoModifier) {
            root.navigator.pop()
            event.accepted = true
        }
    }

    // The update dialogs, over every screen.
    Loader {
        anchors.fill: parent
        active: UpdaterHost.service !== null
        sourceComponent: UpdateDialogs {
            service: UpdaterHost.service
        }
    }
    // The caller ID dialogs, over every screen.
    Loader {
        anchors.fill: parent
        active: CallerIdHost.service !== null
        sourceComponent: Item {
            CallerIdLayer {
                anchors.fill: parent
                service: CallerIdHost.service
            }
            CallerCustomerPanel {
                service: CallerIdHost.service
                forms: CustomerFormsHost.forms
            }
        }
    }
    LowStockToast {}
    NoticeHost { messenger: true }
}
