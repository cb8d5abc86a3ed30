import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brelvo.Shell
import Brelvo.Labels

// The live preview of one roll row as it will print: drawn as a PDF,
// rasterised by the print service and shown as a picture. When no picture
// can be drawn the fallback panel (the on-screen mock-up) shows instead.
Item {
    id: pdfPreview
    objectName: "labelPdfPreview"

    property var labelData: ({})
    property var rollFormat: ({})
    property string templateId: "simple"
    property bool isGuide: false
    property Component fallback: null

    readonly property LabelPdfPreviewState state: previewState

    LabelPdfPreviewState {
        id: previewState
        labelData: pdfPreview.labelData
        rollFormat: pdfPreview.rollFormat
        templateId: pdfPreview.templateId
        isGuide: pdfPreview.isGuide
    }
    Component.onCompleted: previewState.start()

    Loader {
        objectName: "pdfPreviewFallback"
        anchors.fill: parent
        active: previewState.failed
        sourceComponent: pdfPreview.fallback
    }

    Rectangle {
        anchors.fill: parent
        visible: !previewState.failed
        color: TC.card
        radius: 12
        border.color: TC.border

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8

            RowLayout {
                spacing: 8
                Text {
                    text: "\u{1F5A8}"
                    font.pixelSize: 18
                    color: TC.icon
                }
                Text {
                    text: "Label Preview"
                    font.family: "Quicksand"
                    font.pixelSize: 18
                    font.bold: true
                    color: TC.text1
                }
                BusyIndicator {
                    objectName: "pdfPreviewBusy"
                    visible: previewState.busy
                    running: previewState.busy
                    implicitWidth: 22
                    implicitHeight: 22
                }
            }
            Text {
                objectName: "pdfPreviewCaption"
                Layout.fillWidth: true
                text: previewState.caption
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: TC.text2
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 8
                color: TC.surface
                border.color: TC.border

                Item {
                    id: frame
                    anchors.fill: parent
                    anchors.margins: 16
                    readonly property real pictureRatio: picture.implicitHeight > 0
                        ? picture.implicitWidth / picture.implicitHeight : 1
                    readonly property real shownWidth: Math.min(width, height * pictureRatio)
                    readonly property real shownHeight: shownWidth / pictureRatio

                    Rectangle {
                        visible: picture.status === Image.Ready
                        x: (frame.width - frame.shownWidth) / 2 + 3
                        y: (frame.height - frame.shownHeight) / 2 + 3
                        width: frame.shownWidth
                        height: frame.shownHeight
                        color: "#33000000"
                        radius: 2
                    }
                    Rectangle {
                        visible: picture.status === Image.Ready
                        x: (frame.width - frame.shownWidth) / 2
                        y: (frame.height - frame.shownHeight) / 2
                        width: frame.shownWidth
                        height: frame.shownHeight
                        color: "white"
                    }
                    Image {
                        id: picture
                        objectName: "pdfPreviewPicture"
                        anchors.fill: parent
                        source: previewState.picture
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        mipmap: true
                        cache: false
                    }
                }
            }
        }
    }
}
