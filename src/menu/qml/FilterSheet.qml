pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brelvo.Menu
import Brelvo.Shell

// The bottom sheet of the FILTERS button: the offered sections with their
// chips; every tap filters at once, so closing it any way keeps the choices.
Popup {
    id: sheet
    required property MenuViewModel menu
    required property ProductFilterOptions options
    property string brandSearch

    modal: true
    dim: true
    parent: Overlay.overlay
    width: parent ? Math.min(parent.width, 720) : 720
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    // As tall as the sections need, at most 85% of the window.
    readonly property real naturalHeight: 40 + 8 + sections.implicitHeight + 12 + 48
                                          + topPadding + bottomPadding
    height: Math.min(naturalHeight, parent ? parent.height * 0.85 : 600)
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: {
        brandSearch = "";
        brandField.text = "";
    }
    background: PopupFrame {
        radius: 18
        edge: "bottom" // the sheet stands on the window's bottom edge
    }

    component SectionTitle: Text {
        color: "#667085"
        font.pixelSize: 12
        font.bold: true
        font.letterSpacing: 0.8
        topPadding: 10
    }

    Item {
        id: content
        objectName: "filterSheet"
        anchors.fill: parent

        Item {
            id: header
            width: parent.width
            height: 40
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Filters"
                color: TC.text1
                font.pixelSize: 20
                font.bold: true
            }
            Button {
                objectName: "clearAllButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: "Clear All"
                onClicked: sheet.options.clearAll()
            }
        }

        Flickable {
            anchors.top: header.bottom
            anchors.bottom: applyButton.top
            anchors.topMargin: 8
            anchors.bottomMargin: 12
            width: parent.width
            contentHeight: sections.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: sections
                width: parent.width
                spacing: 8

                SectionTitle {
                    visible: sheet.options.vegOffered
                    text: "VEG / NON-VEG"
                }
                Flow {
                    visible: sheet.options.vegOffered
                    width: parent.width
                    spacing: 8
                    FilterChip {
                        label: "All"
                        accent: "#475467"
                        selected: !sheet.menu.vegFilter && !sheet.menu.nonVegFilter
                        onTapped: {
                            sheet.menu.toggleVegFilter(false);
                            sheet.menu.toggleNonVegFilter(false);
                        }
                    }
                    FilterChip {
                        objectName: "vegChip"
                        label: "Veg"
                        accent: "#16A34A"
                        selected: sheet.menu.vegFilter
                        onTapped: sheet.menu.toggleVegFilter(!sheet.menu.vegFilter)
                    }
                    FilterChip {
                        objectName: "nonVegChip"
                        label: "Non-Veg"
                        accent: "#DC2626"
                        selected: sheet.menu.nonVegFilter
                        onTapped: sheet.menu.toggleNonVegFilter(!sheet.menu.nonVegFilter)
                    }
                }

                SectionTitle {
                    visible: sheet.options.genderOffered
                    text: "GENDER"
                }
                Flow {
                    visible: sheet.options.genderOffered
                    width: parent.width
                    spacing: 8
                    FilterChip {
                        visible: sheet.options.offersGender("male")
                        label: "Male"
                        accent: "#2563EB"
                        selected: sheet.menu.maleFilter
                        onTapped: sheet.menu.toggleGenderFilter("male")
                    }
                    FilterChip {
                        visible: sheet.options.offersGender("female")
                        label: "Female"
                        accent: "#2563EB"
                        selected: sheet.menu.femaleFilter
                        onTapped: sheet.menu.toggleGenderFilter("female")
                    }
                    FilterChip {
                        visible: sheet.options.offersGender("unisex")
                        label: "Unisex"
                        accent: "#2563EB"
                        selected: sheet.menu.unisexFilter
                        onTapped: sheet.menu.toggleGenderFilter("unisex")
                    }
                }

                SectionTitle {
                    visible: sheet.options.natureOffered
                    text: "PRODUCT / SERVICE"
                }
                Flow {
                    visible: sheet.options.natureOffered
                    width: parent.width
                    spacing: 8
                    FilterChip {
                        label: "Product"
                        accent: "#7C3AED"
                        selected: sheet.menu.productNatureFilter
                        onTapped: sheet.menu.toggleNatureFilter("product")
                    }
                    FilterChip {
                        label: "Service"
                        accent: "#7C3AED"
                        selected: sheet.menu.serviceNatureFilter
                        onTapped: sheet.menu.toggleNatureFilter("service")
                    }
                }

                SectionTitle {
                    visible: sheet.options.ageGroups.length > 0
                    text: "AGE GROUP"
                }
                Flow {
                    visible: sheet.options.ageGroups.length > 0
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: sheet.options.ageGroups
                        delegate: FilterChip {
                            required property string modelData
                            objectName: "ageChip_" + modelData
                            label: sheet.options.ageGroupLabel(modelData)
                            accent: "#0891B2"
                            // Naming the list first re-reads the chip when it changes.
                            selected: sheet.menu.ageGroupFilters, sheet.options.isChosen("age_group", modelData)
                            onTapped: sheet.menu.toggleAgeGroupFilter(modelData)
                        }
                    }
                }

                SectionTitle {
                    visible: sheet.options.brands.length > 0
                    text: "BRAND"
                }
                TextField {
                    id: brandField
                    objectName: "brandSearch"
                    visible: sheet.options.brandSearchShown
                    width: Math.min(parent.width, 320)
                    placeholderText: "Search brands"
                    onTextEdited: sheet.brandSearch = text
                }
                Flow {
                    visible: sheet.options.brands.length > 0
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: sheet.options.brands, sheet.options.brandsMatching(sheet.brandSearch)
                        delegate: FilterChip {
                            required property string modelData
                            objectName: "brandChip_" + modelData
                            label: modelData
                            accent: "#EA580C"
                            selected: sheet.menu.brandFilters, sheet.options.isChosen("brand", modelData)
                            onTapped: sheet.menu.toggleBrandFilter(modelData)
                        }
                    }
                }

                SectionTitle {
                    visible: sheet.options.colors.length > 0
                    text: "COLOR"
                }
                Flow {
                    visible: sheet.options.colors.length > 0
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: sheet.options.colors
                        delegate: FilterChip {
                            required property string modelData
                            label: modelData
                            accent: "#DB2777"
                            selected: sheet.menu.colorFilters, sheet.options.isChosen("color", modelData)
                            onTapped: sheet.menu.toggleColorFilter(modelData)
                        }
                    }
                }
            }
        }

        FilledButton {
            id: applyButton
            objectName: "applyFilters"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 48
            text: "Apply"
            onClicked: sheet.close()
        }
    }
}
