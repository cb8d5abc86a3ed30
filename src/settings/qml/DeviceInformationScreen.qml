import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Settings

// Which installation this is: the version, the device, and the tenant and
// branch it serves. Read-only; the values load once per visit.
Item {
    id: screen
    required property DeviceInfoController controller
    readonly property var texts: screen.controller.texts

    objectName: "deviceInformationScreen"

    Rectangle {
        anchors.fill: parent
        color: TC.page
    }

    DesktopScrollWrapper {
        anchors.fill: parent

        Flickable {
            objectName: "deviceInformationScroll"
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: sections.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: sections
                x: 20
                y: 16
                width: screen.width - 40
                spacing: 24

                InfoSectionCard {
                    objectName: "deviceSection"
                    width: sections.width
                    title: "Device Information"
                    icon: "\u2699"
                    tint: "#1E88E5"
                    rows: [
                        { label: "App Version", value: screen.texts.appVersion },
                        { label: "Device ID", value: screen.texts.deviceId },
                        { label: "Device Type", value: String(screen.texts.deviceType).toUpperCase() }
                    ]
                }
                InfoSectionCard {
                    objectName: "organizationSection"
                    width: sections.width
                    visible: screen.texts.tenantName !== ""
                    title: "Organization Details"
                    icon: "\u2691"
                    tint: "#8E24AA"
                    rows: [
                        { label: "Tenant", value: screen.texts.tenantName },
                        { label: "Branch", value: screen.texts.branchName }
                    ]
                }
                InfoSectionCard {
                    objectName: "branchSection"
                    width: sections.width
                    visible: screen.texts.branchName !== ""
                    title: "Branch Details"
                    icon: "\u2302"
                    tint: "#43A047"
                    rows: [
                        { label: "Email", value: screen.texts.branchEmail },
                        { label: "Phone", value: screen.texts.branchPhone },
                        { label: "Address", value: screen.texts.branchAddress },
                        { label: "City", value: screen.texts.city },
                        { label: "State", value: screen.texts.state },
                        { label: "ZIP Code", value: screen.texts.zipCode }
                    ].filter(line => line.value !== "")
                }
            }
        }
    }
}
