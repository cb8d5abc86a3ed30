pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.Material
import Brelvo.Customers
import Brelvo.Shell

// The create or edit customer panel over its own form controller, which
// CustomerForms makes when the panel appears and removes when it goes.
Item {
    id: screen
    required property CustomerForms forms
    // The customer being edited; empty for a new one.
    property var existingCustomer: ({})
    property string prefilledPhone: ""
    property CreateCustomerController controller: null
    readonly property bool editing: controller !== null && controller.isEditing

    signal customerCreated(var customer)
    signal customerSaved()
    signal closeRequested()

    objectName: "addCustomerScreen"
    // The form is drawn white in either theme: its fields, boxes and
    // typed text take the light colours, else they are white on white.
    Material.theme: Material.Light
    implicitWidth: 420
    implicitHeight: 800

    Component.onCompleted: controller = forms.open(existingCustomer, prefilledPhone)
    Component.onDestruction: forms.close(controller)

    Connections {
        target: screen.controller
        function onCustomerCreated(customer) { screen.customerCreated(customer) }
        function onCustomerSaved() { screen.customerSaved() }
        function onCloseRequested() { screen.closeRequested() }
    }

    component FieldLabel: Label {
        property bool mandatory: false
        textFormat: Text.StyledText
        text: mandatory ? label + "<font color=\"#D32F2F\"> *</font>" : label
        property string label
        font.pixelSize: 13
        font.bold: true
        color: "#424242"
    }

    Rectangle {
        objectName: "addCustomerBackground"
        anchors.fill: parent
        color: "#FFFFFF"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "addCustomerTitle"
                    Layout.fillWidth: true
                    text: screen.editing ? "Edit Customer" : "Create New Customer"
                    font.pixelSize: 20
                    font.bold: true
                    color: "#212121"
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    text: screen.editing ? "Update customer details" : "Add customer details for Point of Sale"
                    font.pixelSize: 13
                    color: "#757575"
                    wrapMode: Text.WordWrap
                }
            }
            ToolButton {
                objectName: "addCustomerClose"
                text: "\u2715"
                font.pixelSize: 18
                onClicked: screen.closeRequested()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: "#EEEEEE"
        }

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                id: body
                width: scroller.availableWidth - 32
                x: 16
                spacing: 10
                enabled: screen.controller !== null

                Item { implicitHeight: 4 }

                // Edit mode: the stored picture, initials when there is none.
                ColumnLayout {
                    objectName: "profilePhoto"
                    visible: screen.editing
                    Layout.fillWidth: true
                    spacing: 6
                    FieldLabel { label: "Profile Photo" }
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 88
                        implicitHeight: 88
                        radius: 44
                        color: "#FFE0B2"
                        clip: true
                        Label {
                            anchors.centerIn: parent
                            visible: photo.status !== Image.Ready
                            text: (screen.controller?.nameInput ?? "").slice(0, 1).toUpperCase()
                            font.pixelSize: 34
                            font.bold: true
                            color: "#E65100"
                        }
                        Picture {
                            id: photo
                            objectName: "customerPhoto"
                            anchors.fill: parent
                            fillMode: Image.PreserveAspectCrop
                            address: screen.controller?.profileImage ?? ""
                            onStatusChanged: {
                                if (photo.status === Image.Error && screen.controller)
                                    screen.controller.useDefaultProfileImage()
                            }
                        }
                    }
                }

                FieldLabel { label: "Full Name"; mandatory: true }
                TextField {
                    objectName: "nameField"
                    Layout.fillWidth: true
                    placeholderText: "Full Name"
                    text: screen.controller?.nameInput ?? ""
                    onTextEdited: if (screen.controller) screen.controller.nameInput = text
                }

                FieldLabel { label: "Phone Number"; mandatory: true }
                Rectangle {
                    objectName: "phoneBox"
                    readonly property bool verified: screen.controller?.isOtpVerified ?? false
                    Layout.fillWidth: true
                    implicitHeight: 48
                    radius: 6
                    border.color: verified ? "#2E7D32" : "#BDBDBD"
                    border.width: verified ? 2 : 1
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 2
                        spacing: 4
                        ComboBox {
                            objectName: "countryCodeBox"
                            popup.background: PopupFrame { radius: 4 }
                            Layout.preferredWidth: 92
                            Layout.fillHeight: true
                            flat: true
                            model: screen.controller?.countryCodes ?? []
                            // A stored code outside the list still shows as chosen.
                            displayText: screen.controller?.countryCode ?? "+91"
                            currentIndex: model.indexOf(screen.controller?.countryCode ?? "+91")
                            onActivated: (index) => screen.controller.countryCode = model[index]
                        }
                        Rectangle {
                            implicitWidth: 1
                            Layout.fillHeight: true
                            Layout.margins: 6
                            color: "#E0E0E0"
                        }
                        TextField {
                            id: phoneField
                            objectName: "phoneField"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            background: null
                            rightPadding: 8
                            verticalAlignment: TextInput.AlignVCenter
                            placeholderText: "Enter phone number (max 11 digits)"
                            inputMethodHints: Qt.ImhDialableCharactersOnly
                            text: screen.controller?.phoneInput ?? ""
                            onTextEdited: {
                                if (!screen.controller)
                                    return
                                const shown = screen.controller.editPhone(text)
                                if (shown !== text)
                                    text = Qt.binding(() => screen.controller?.phoneInput ?? "")
                            }
                        }
                        Label {
                            objectName: "phoneVerifiedMark"
                            visible: screen.controller?.isOtpVerified ?? false
                            Layout.rightMargin: 10
                            text: "\u2714"
                            color: "#2E7D32"
                            font.pixelSize: 18
                        }
                    }
                }

                FieldLabel { label: "Email Address" }
                TextField {
                    objectName: "emailField"
                    Layout.fillWidth: true
                    placeholderText: "Email Address"
                    inputMethodHints: Qt.ImhEmailCharactersOnly
                    text: screen.controller?.emailInput ?? ""
                    onTextEdited: if (screen.controller) screen.controller.emailInput = text
                }

                FieldLabel { label: "Company / Business Name" }
                TextField {
                    objectName: "companyField"
                    Layout.fillWidth: true
                    placeholderText: "Company Name (optional)"
                    text: screen.controller?.companyNameInput ?? ""
                    onTextEdited: if (screen.controller) screen.controller.companyNameInput = text
                }

                FieldLabel { label: "GSTIN" }
                TextField {
                    objectName: "gstinField"
                    Layout.fillWidth: true
                    placeholderText: "GSTIN (e.g. 22AAAAA0000A1Z5)"
                    text: screen.controller?.gstinInput ?? ""
                    onTextEdited: {
                        if (!screen.controller)
                            return
                        const shown = screen.controller.editGstin(text)
                        if (shown !== text) {
                            text = Qt.binding(() => screen.controller?.gstinInput ?? "")
                            cursorPosition = length
                        }
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: "15-character GST number \u2014 marks this customer as B2B for e-invoice"
                    font.pixelSize: 12
                    color: "#757575"
                    wrapMode: Text.WordWrap
                }

                ColumnLayout {
                    objectName: "otpSection"
                    visible: screen.controller?.otpSectionShown ?? false
                    Layout.fillWidth: true
                    spacing: 6
                    FieldLabel { label: "OTP Verification"; mandatory: true }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        TextField {
                            objectName: "otpField"
                            Layout.fillWidth: true
                            placeholderText: "Enter OTP"
                            inputMethodHints: Qt.ImhDigitsOnly
                            enabled: screen.controller?.isOtpSent ?? false
                            text: screen.controller?.otpInput ?? ""
                            onTextEdited: {
                                screen.controller.otpInput = text
                                screen.controller.onOtpTextChanged(text)
                            }
                        }
                        Button {
                            id: otpButton
                            objectName: "otpButton"
                            readonly property bool verifying: (screen.controller?.otpText ?? "") !== ""
                            readonly property bool busy: verifying ? (screen.controller?.isVerifyingOtp ?? false)
                                                                   : (screen.controller?.isSendingOtp ?? false)
                            Layout.preferredWidth: 124
                            implicitHeight: 44
                            enabled: !busy
                            readonly property string glyph: verifying ? "\u2714" : ((screen.controller?.isOtpSent ?? false) ? "\u21BB" : "\u2709")
                            text: verifying ? "Verify" : ((screen.controller?.isOtpSent ?? false) ? "Resend" : "Send")
                            contentItem: Item {
                                implicitHeight: 20
                                Label {
                                    anchors.centerIn: parent
                                    visible: !otpButton.busy
                                    text: otpButton.glyph + " " + otpButton.text
                                    color: "#FFFFFF"
                                    font.bold: true
                                }
                                BusyIndicator {
                                    anchors.centerIn: parent
                                    width: 22
                                    height: 22
                                    running: otpButton.busy
                                    visible: running
                                }
                            }
                            background: Rectangle {
                                radius: 6
                                color: otpButton.verifying ? "#2E7D32" : "#FF6F00"
                                opacity: otpButton.enabled ? 1 : 0.6
                            }
                            onClicked: otpButton.verifying ? screen.controller.confirmOtp() : screen.controller.requestOtp()
                        }
                    }
                }

                ColumnLayout {
                    objectName: "statusSection"
                    visible: screen.editing
                    Layout.fillWidth: true
                    spacing: 6
                    FieldLabel { label: "Account Status"; mandatory: true }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        Repeater {
                            model: [{ "label": "Active", "value": 5, "icon": "\u2714 " },
                                    { "label": "Inactive", "value": 10, "icon": "" }]
                            delegate: Rectangle {
                                id: choice
                                required property var modelData
                                readonly property bool chosen: (screen.controller?.status ?? 5) === modelData.value
                                objectName: "status_" + modelData.value
                                Layout.fillWidth: true
                                implicitHeight: 44
                                radius: 6
                                color: chosen ? "#FFF3E0" : "#FFFFFF"
                                border.color: chosen ? "#FF6F00" : "#E0E0E0"
                                border.width: chosen ? 2 : 1
                                Label {
                                    anchors.centerIn: parent
                                    text: choice.modelData.icon + choice.modelData.label
                                    font.bold: choice.chosen
                                    color: choice.chosen ? "#E65100" : "#616161"
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: screen.controller.status = choice.modelData.value
                                }
                            }
                        }
                    }
                }

                ColumnLayout {
                    objectName: "consentSection"
                    visible: screen.controller?.consentEnabled ?? false
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        text: "Offers and updates (optional)"
                        font.pixelSize: 14
                        font.bold: true
                        color: "#424242"
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Ask the customer. Tick only what they say yes to."
                        font.pixelSize: 12
                        color: "#757575"
                        wrapMode: Text.WordWrap
                    }
                    Repeater {
                        model: screen.controller?.consentRows ?? []
                        delegate: ItemDelegate {
                            id: consentRow
                            required property var modelData
                            objectName: "consent_" + modelData.channel
                            Layout.fillWidth: true
                            padding: 4
                            onClicked: screen.controller.toggleConsentChannel(consentRow.modelData.channel)
                            contentItem: RowLayout {
                                spacing: 6
                                CheckBox {
                                    checked: consentRow.modelData.ticked
                                    onClicked: screen.controller.toggleConsentChannel(consentRow.modelData.channel)
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: consentRow.modelData.sentence
                                    wrapMode: Text.WordWrap
                                    font.pixelSize: 13
                                    color: "#424242"
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    id: errorBox
                    objectName: "errorBox"
                    readonly property string message: screen.controller?.errorMessage ?? ""
                    Layout.fillWidth: true
                    implicitHeight: message !== "" ? errorRow.implicitHeight + 20 : 0
                    visible: implicitHeight > 0
                    clip: true
                    radius: 6
                    color: "#FFEBEE"
                    border.color: "#E57373"
                    Behavior on implicitHeight { NumberAnimation { duration: 300 } }
                    RowLayout {
                        id: errorRow
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 8
                        Label {
                            text: "\u26A0"
                            color: "#C62828"
                            font.pixelSize: 16
                        }
                        Label {
                            objectName: "errorText"
                            Layout.fillWidth: true
                            text: errorBox.message
                            color: "#C62828"
                            wrapMode: Text.WordWrap
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: noteRow.implicitHeight + 16
                    radius: 6
                    color: "#FFF8E1"
                    border.color: "#FFCA28"
                    RowLayout {
                        id: noteRow
                        x: 10
                        y: 8
                        width: parent.width - 20
                        spacing: 8
                        Label {
                            text: "\u2139"
                            color: "#F57F17"
                            font.pixelSize: 16
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "All fields marked with * are required"
                            color: "#795548"
                            font.pixelSize: 12
                            wrapMode: Text.WordWrap
                        }
                    }
                }

                Item { implicitHeight: 12 }
            }
        }

        // The button stays where it is while the form above it changes
        // (the OTP row going once the phone is verified, the error box
        // opening): a tap aimed at it lands on it.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: "#EEEEEE"
        }
        Button {
            id: submitButton
            objectName: "submitButton"
            readonly property bool saving: screen.controller?.isSaving ?? false
            Layout.fillWidth: true
            Layout.margins: 16
            implicitHeight: 50
            enabled: !saving
            readonly property string glyph: screen.editing ? "\u270E" : "\u2795"
            text: screen.editing ? "Update Customer" : "Create Customer"
            contentItem: Item {
                implicitHeight: 24
                Label {
                    anchors.centerIn: parent
                    visible: !submitButton.saving
                    text: submitButton.glyph + "  " + submitButton.text
                    color: "#FFFFFF"
                    font.pixelSize: 16
                    font.bold: true
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 26
                    height: 26
                    running: submitButton.saving
                    visible: running
                }
            }
            background: Rectangle {
                radius: 8
                color: "#FF6F00"
                opacity: submitButton.enabled ? 1 : 0.7
            }
            onClicked: screen.controller.submit()
        }
    }
}
