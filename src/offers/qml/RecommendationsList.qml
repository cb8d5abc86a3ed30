pragma ComponentBehavior: Bound
import QtQuick
import Brelvo.Shell
import QtQuick.Layouts
import QtQuick.Controls
import Brelvo.Offers
import "OfferGlyphs.js" as Glyphs

// What the back office says the cart could still gain; no room while it
// says nothing. A recommendation has no control.
ColumnLayout {
    id: list
    required property OffersPanelController controller

    objectName: "recommendationsList"
    visible: recommendationRows.count > 0
    spacing: 10

    // Kept by kind: the re-analysis after each cart change hands them over
    // again and remakes only those that changed.
    KeyedRowsModel {
        id: recommendationRows
        keyField: "type"
        rows: list.controller.recommendations
    }

    OffersSectionHeader {
        title: "Recommendations"
        glyph: Glyphs.recommendation
        tone: "#1E88E5"
    }
    Repeater {
        model: recommendationRows
        delegate: Rectangle {
            id: recommendation
            required property var row
            Layout.fillWidth: true
            implicitHeight: content.implicitHeight + 20
            radius: 10
            color: TC.card
            border.color: "#BBDEFB"

            ColumnLayout {
                id: content
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 6
                RowLayout {
                    spacing: 8
                    Rectangle {
                        implicitWidth: 26
                        implicitHeight: 26
                        radius: 6
                        color: "#E3F2FD"
                        Label {
                            anchors.centerIn: parent
                            text: Glyphs.forRecommendation(recommendation.row.type)
                            color: "#1E88E5"
                            font.pixelSize: 13
                        }
                    }
                    Label {
                        objectName: "recommendationTitle"
                        text: recommendation.row.title
                        font.pixelSize: 14
                        font.bold: true
                        color: "#1565C0"
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: recommendation.row.message
                    font.pixelSize: 13
                    color: TC.text1
                    wrapMode: Text.Wrap
                }
                Rectangle {
                    visible: recommendation.row.savingsText !== ""
                    implicitWidth: savings.implicitWidth + 14
                    implicitHeight: savings.implicitHeight + 6
                    radius: 10
                    color: TC.positive
                    Label {
                        id: savings
                        objectName: "recommendationSavings"
                        anchors.centerIn: parent
                        text: recommendation.row.savingsText
                        color: TC.readableTone("#2E7D32", TC.isDark)
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
            }
        }
    }
}
