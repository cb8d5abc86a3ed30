pragma Singleton
import QtQuick
import Brelvo.Shell

// The two complete application themes the application root applies
// (Material style), the mode coming from ThemeController.
QtObject {
    readonly property QtObject lightTheme: QtObject {
        readonly property bool dark: false
        readonly property color primary: "#FF6F00"
        readonly property color scaffoldBackground: "#F5F5F5"
        readonly property color card: "#FFFFFF"
        readonly property color canvas: "#FFFFFF"
        readonly property color dialog: "#FFFFFF"
        readonly property color divider: "#E8E8E8"
        readonly property color textOnPrimary: "#FFFFFF"
        readonly property color secondary: "#FFB300"
        readonly property color textOnSecondary: "#000000"
        readonly property color error: "#B00020"
        readonly property color textOnError: "#FFFFFF"
        readonly property color surface: "#FFFFFF"
        readonly property color textOnSurface: "#1A1A1A"
        readonly property color background: "#FFFFFF"
        readonly property color textOnBackground: "#000000"
        readonly property color appBarBackground: "#FF6F00"
        readonly property color appBarIcons: "#FFFFFF"
        readonly property var appBarTitle: AppTextStyles.lightHeadline1
        readonly property real cardRadius: 12
        readonly property color cardBorder: "#E8E8E8"
        readonly property color fieldFill: "#FFFFFF"
        readonly property bool fieldOutline: false
        readonly property color fieldBorder: "transparent"
        readonly property color fieldLabel: "#616161"
        readonly property color fieldHint: "#BDBDBD"
        readonly property color textPrimary: "#1A1A1A"
        readonly property color textSmall: "#616161"
        readonly property color icons: "#616161"
        readonly property color switchThumbOn: "#FFB300"
        readonly property color switchThumbOff: "#9E9E9E"
        readonly property color switchTrackOn: Qt.rgba(1, 0.702, 0, 0.5)
        readonly property color switchTrackOff: "#E0E0E0"
        readonly property color buttonColor: "#FF6F00"
        readonly property real buttonMinWidth: 88
        readonly property real buttonHeight: 36
        readonly property color popupMenu: "#FFFFFF"
        readonly property color tooltipBackground: "#424242"
        readonly property color tooltipText: "#FFFFFF"
        readonly property real tooltipRadius: 6
        readonly property real tooltipFontSize: 12
    }

    readonly property QtObject darkTheme: QtObject {
        readonly property bool dark: true
        readonly property color primary: "#FF6F00"
        readonly property color scaffoldBackground: "#0F0F0F"
        readonly property color card: "#1E1E1E"
        readonly property color canvas: "#1E1E1E"
        readonly property color dialog: "#1E1E1E"
        readonly property color divider: "#2D2D2D"
        readonly property color textOnPrimary: "#000000"
        readonly property color secondary: "#FFB300"
        readonly property color textOnSecondary: "#000000"
        readonly property color error: "#CF6679"
        readonly property color textOnError: "#000000"
        readonly property color surface: "#1E1E1E"
        readonly property color textOnSurface: "#E8E8E8"
        readonly property color background: "#121212"
        readonly property color textOnBackground: "#FFFFFF"
        readonly property color appBarBackground: "#1A1A1A"
        readonly property color appBarIcons: "#E8E8E8"
        readonly property var appBarTitle: AppTextStyles.darkHeadline1
        readonly property real cardRadius: 12
        readonly property color cardBorder: "#2D2D2D"
        readonly property color fieldFill: "#252525"
        readonly property bool fieldOutline: true
        readonly property real fieldRadius: 8
        readonly property color fieldBorder: "#2D2D2D"
        readonly property color fieldLabel: "#9E9E9E"
        readonly property color fieldHint: "#616161"
        readonly property color textPrimary: "#E8E8E8"
        readonly property color textSmall: "#9E9E9E"
        readonly property color icons: "#9E9E9E"
        readonly property color switchThumbOn: "#FFB300"
        readonly property color switchThumbOff: "#9E9E9E"
        readonly property color switchTrackOn: Qt.rgba(1, 0.702, 0, 0.5)
        readonly property color switchTrackOff: "#616161"
        readonly property color buttonColor: "#FF6F00"
        readonly property real buttonMinWidth: 88
        readonly property real buttonHeight: 36
        readonly property color popupMenu: "#1E1E1E"
        readonly property color tooltipBackground: "#2A2A2A"
        readonly property color tooltipText: "#FFFFFF"
        readonly property real tooltipRadius: 6
        readonly property real tooltipFontSize: 12
    }

    // The theme in effect now.
    readonly property QtObject current: TC.isDark ? darkTheme : lightTheme
}
