#pragma once

#include <QString>
#include <QVariant>

// Text cleaning shared by everything that sends text to a printer.
class PrintText {
public:
    // Removes emoji runs with their surrounding spaces; a run between two
    // words leaves one space.
    static QString stripEmoji(const QString& text);
    // A copy with every string inside maps and lists passed through
    // stripEmoji; keys stay as they are.
    static QVariant cleanData(const QVariant& value);
    static bool isEmoji(char32_t codePoint);
};
