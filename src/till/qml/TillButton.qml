import QtQuick
import Brelvo.Shell

// The till's buttons: filled or outlined, their labels as written.
FilledButton {
    font.capitalization: Font.MixedCase
}
