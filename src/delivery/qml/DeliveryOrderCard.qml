pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell

// One delivery order: the booking control, its number and status chip, the
// customer, address and courier lines, then the total and the time.
Rectangle {
    id: card
    property var model: ({})
    property bool shiprocketMode: true
    signal book()
    signal cancelBooking()
    signal partnerAction(string action)
    signal openDetails()
    signal openLink(string address)

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: TC.card
    border.color: TC.border

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            DeliveryBookButton {
                visible: card.shiprocketMode
                model: card.model.booking ?? ({})
                onBook: card.book()
                onCancel: card.cancelBooking()
            }
            DeliveryPartnerActions {
                visible: !card.shiprocketMode
                model: card.model.actions ?? []
                onTriggered: action => card.partnerAction(action)
            }
            Label {
                objectName: "orderNumber"
                Layout.fillWidth: true
                text: card.model.number ?? ""
                color: TC.text1
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.openDetails()
                }
            }
            DeliveryChip {
                objectName: "statusChip"
                model: card.model.chip ?? ({})
            }
        }

        Repeater {
            model: card.model.rows ?? []
            delegate: RowLayout {
                id: info
                required property var modelData
                readonly property bool link: (info.modelData.link ?? "") !== ""
                Layout.fillWidth: true
                spacing: 8
                Label {
                    Layout.preferredWidth: 16
                    text: ({ person: "\u{1F464}", place: "\u{1F4CD}", courier: "\u{1F69A}",
                             ref: "#", driver: "\u{1F6F5}", link: "\u{1F517}" })[info.modelData.icon] ?? "•"
                    color: TC.text2
                    font.pixelSize: 12
                }
                Label {
                    Layout.fillWidth: true
                    text: info.modelData.text
                    color: info.link ? "#1E88E5" : TC.text2
                    font.pixelSize: 13
                    font.underline: info.link
                    elide: Text.ElideRight
                    MouseArea {
                        anchors.fill: parent
                        enabled: info.link
                        cursorShape: Qt.PointingHandCursor
                        onClicked: card.openLink(info.modelData.link)
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "\u{1F4B0}  " + (card.model.total ?? "")
                color: TC.text1
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "\u{1F552}  " + (card.model.date ?? "")
                color: TC.text2
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
    }
}
