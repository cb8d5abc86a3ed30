import QtQuick
import Brelvo.PreOrders

// The pre-order dialogs over the application root: while it is up, the
// pre-order controller has a screen to show its dialogs on.
Item {
    id: layer

    property PreOrderController collecting: null

    BalanceProgressDialog {
        id: progress
        progressText: layer.collecting ? layer.collecting.collectProgressText : ""
    }

    Connections {
        target: PreOrderDialogs
        function onCollectProgressRequested(controller) {
            layer.collecting = controller
            progress.open()
        }
        function onCollectProgressClosing() {
            progress.close()
        }
    }

    Component.onCompleted: PreOrderDialogs.host = layer
    Component.onDestruction: {
        if (PreOrderDialogs.host === layer)
            PreOrderDialogs.host = null
    }
}
