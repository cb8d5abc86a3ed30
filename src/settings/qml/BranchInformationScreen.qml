import QtQuick
import QtQuick.Controls
import Brelvo.Shell
import Brelvo.Settings

// The branch this terminal serves, as its store configuration knows it:
// contact details, address and the numbers its bills print. Read-only;
// the values load once per visit.
Item {
    id: screen
    required property BranchInfoController controller
    readonly property var texts: screen.controller.texts

    objectName: "branchInformationScreen"

    Rectangle {
        anchors.fill: parent
        color: TC.page
    }

    Flickable {
        objectName: "branchInformationScroll"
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
                objectName: "restaurantSection"
                width: sections.width
                title: "Restaurant Information"
                icon: "\u2302"
                tint: "#FF6F00"
                rows: [
                    { label: "Branch Name", value: screen.texts.branchName },
                    { label: "Branch Email", value: screen.texts.branchEmail },
                    { label: "Branch Phone", value: screen.texts.branchPhone },
                    { label: "Street Address", value: screen.texts.branchAddress },
                    { label: "City", value: screen.texts.city },
                    { label: "State", value: screen.texts.state },
                    { label: "ZIP Code", value: screen.texts.zipCode }
                ]
            }
            InfoSectionCard {
                objectName: "licensesSection"
                width: sections.width
                title: "Licenses & Tax Information"
                icon: "\u2696"
                tint: "#1E88E5"
                rows: [
                    { label: "Food License Number", value: screen.texts.foodLicenseNumber },
                    { label: "Tax Registration (GSTIN)", value: screen.texts.taxRegNumber }
                ]
            }
        }
    }
}
