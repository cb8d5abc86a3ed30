#pragma once

#include "LabelData.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The one EPL2 label layout: text lines in the largest resident font that
// fits, above a Code 128 barcode taking the room left.
class EplGenerator {
public:
    EplGenerator() = delete;

    static QString generateSimpleLabel(const LabelData& data, LabelSize size,
        const std::optional<LabelDimensions>& dimensions = std::nullopt);
    static QString setLabelSize(int height, int width);
    // The first font whose width fits, else the last one with the text cut.
    static std::pair<int, QString> _fitText(
        const QString& text, int maximumWidth, const QList<int>& fonts);
    // Emoji out; double quotes become apostrophes and backslashes blanks,
    // so no data can close its field.
    static QString _escapeEplText(const QString& text);
    static QString generateBarcode(
        const QString& code, int height, int dpi, int labelWidth, int x, int y);
};
