#pragma once

#include "LabelData.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace labelprint {

// The text a command label prints: which lines a template shows, cleaned
// to printable ASCII, and how lines and header names are wrapped. Shared
// by the four label languages.
class LabelCommandText {
public:
    LabelCommandText() = delete;

    struct Line {
        QString text;
        bool large = false; // printed with the large font
        bool centered = false; // a header line, centred in the content box
        bool operator==(const Line&) const = default;
    };

    // Line breaks become spaces and anything outside printable ASCII "?",
    // so no label text can end a printer command early; then trimmed.
    static QString _ascii(const QString& text);
    // The barcode, else the PLU code, cleaned; empty means no barcode.
    static QString _code(const LabelData& label);
    // "500g", "1.5kg"; none without a positive weight.
    static std::optional<QString> _weight(const LabelData& label);
    // "05-03-2025".
    static QString _date(const QDateTime& date);
    // "Mar 2025" for month-and-year-only labels, else as _date.
    static QString _expiry(const QDateTime& expiry, bool monthYearOnly);

    // The body lines of a template; two or more spaces inside a line mark
    // where it may break.
    static QList<Line> _lines(const LabelData& label, const QString& templateId);

    // Lines of at most width characters (a width of 3 or less leaves the
    // text alone); the marked breaks are kept when the text does not fit.
    static QStringList _wrap(const QString& text, int width);
    static QStringList _wrapWords(const QString& text, int width);

    // Business and branch names, then the address, in at most maxLines.
    static QStringList headerLines(const std::optional<QString>& business,
        const std::optional<QString>& branch, const std::optional<QString>& address, int width,
        int maxLines);
};

} // namespace labelprint
