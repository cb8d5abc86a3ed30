pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Items
import Brelvo.Shell

// Featured items on the left, popular items on the right, five of each.
Rectangle {
    id: panel
    required property PopularItemsController controller

    color: TC.page
    implicitHeight: sections.implicitHeight + 32

    BusyIndicator {
        objectName: "popularLoading"
        anchors.centerIn: parent
        visible: panel.controller.isLoading
        running: visible
    }

    RowLayout {
        id: sections
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16
        visible: !panel.controller.isLoading

        Repeater {
            model: [{ title: "Featured Items", key: "featured" }, { title: "Popular Items", key: "popular" }]
            delegate: Rectangle {
                id: section
                required property var modelData
                readonly property var items: modelData.key === "featured" ? panel.controller.featuredItems
                                                                          : panel.controller.popularItems
                objectName: modelData.key + "Section"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                implicitHeight: column.implicitHeight + 24
                radius: 12
                color: TC.card
                border.color: TC.border

                Column {
                    id: column
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    spacing: 8

                    Label {
                        text: section.modelData.title
                        color: TC.text1
                        font.pixelSize: 18
                        font.bold: true
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: TC.divider
                    }
                    Row {
                        width: parent.width
                        Repeater {
                            model: ["Name", "Category", "Price"]
                            delegate: Label {
                                required property string modelData
                                required property int index
                                width: column.width * [0.5, 0.3, 0.2][index]
                                text: modelData
                                color: TC.text2
                                font.pixelSize: 12
                                font.weight: Font.Bold
                            }
                        }
                    }
                    Repeater {
                        model: section.items
                        delegate: Row {
                            id: itemRow
                            required property var modelData
                            objectName: "popularRow"
                            width: column.width
                            height: 52
                            Row {
                                width: column.width * 0.5
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                ItemPicture {
                                    width: 40
                                    height: 40
                                    cornerRadius: 6
                                    source: itemRow.modelData.thumb
                                }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 48 - 8
                                    text: itemRow.modelData.name
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: TC.text1
                                }
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                width: column.width * 0.3
                                text: itemRow.modelData.categoryName
                                elide: Text.ElideRight
                                color: TC.text2
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                width: column.width * 0.2
                                text: itemRow.modelData.currencyPrice
                                font.weight: Font.DemiBold
                                color: TC.text1
                            }
                        }
                    }
                }
            }
        }
    }
}
