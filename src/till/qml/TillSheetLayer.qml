import QtQuick
import Brelvo.Till

// The till's sheets over the application root: each request makes its
// sheet, which goes once closed.
Item {
    id: layer

    Component {
        id: pettyCash
        PettyCashSheet {
            id: pettyCashSheet
            onClosed: pettyCashSheet.destroy()
        }
    }
    Component {
        id: closing
        TillClosingSheet {
            id: closingSheet
            onClosed: closingSheet.destroy()
        }
    }

    Connections {
        target: TillSheets
        function onPettyCashRequested(form) {
            pettyCash.createObject(layer, { form: form, visible: true })
        }
        function onClosingRequested(form) {
            closing.createObject(layer, { form: form, visible: true })
        }
    }
}
