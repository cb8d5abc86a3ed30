import QtQuick
import Brelvo.Labels

// The print file's look in the screen's preview panel while a roll format
// is in use.
LabelPdfPreview {
    id: panel
    objectName: "screenPdfPreview"
    required property LabelPrintingController controller
    readonly property var values: panel.controller.preview
    labelData: panel.values.labelData
    rollFormat: panel.controller.rollFormat
    templateId: panel.controller.selectedTemplateId
    isGuide: !panel.controller.usesDriver
}
