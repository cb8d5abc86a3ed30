import QtQuick
import Brelvo.Auth

// The till's buttons: filled or outlined, their labels as written.
FilledButton {
    font.capitalization: Font.MixedCase
}
