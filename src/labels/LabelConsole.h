#pragma once

#include <QString>

namespace labelprint {

// Console lines of label printing carry no component tag; the start lines
// print in yellow and errors in red with the terminal's colour codes.
namespace LabelConsole {
    inline const QString warningSign = QStringLiteral("\u26A0\uFE0F ");
    void line(const QString& text);
    void start(const QString& text);
    void error(const QString& text);
    void warning(const QString& text); // after the warning sign
}

} // namespace labelprint
