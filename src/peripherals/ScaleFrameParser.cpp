/*
 * Picks one weight out of raw scale text. The text is cut at line ends and the lines are tried
 * from last to first; in each line the patterns run in order, and the first number that passes the
 * neighbour, range and conversion checks settles the answer, with its sign choosing between a
 * weight and a negative reading. Only the compiled patterns are kept between calls.
 */
#include "ScaleFrameParser.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
const QList<QRegularExpression>& scaleWeightPatterns()
{
    // The order is a priority: the decimal pattern runs over the whole frame first, so "12 1.250"
    // gives 1.25 and not 12. Capture group 1 must be the number in every pattern, because
    // readFrame reads only that group.
    static const QList<QRegularExpression> patterns {
        // Any integer width: a zero-padded figure (0001.250) is still one number.
        QRegularExpression(QStringLiteral(R"((\d+\.\d+))")),
        QRegularExpression(QStringLiteral(R"((\d+\.?\d*))")),
        QRegularExpression(QStringLiteral(R"([Ww][Tt][\s:]+(\d+\.?\d*))")),
        QRegularExpression(QStringLiteral(R"([Ww][Ee][Ii][Gg][Hh][Tt][\s:]+(\d+\.?\d*))")),
        QRegularExpression(QStringLiteral(R"(ST,GS,[\s]*(\d+\.?\d*))")),
        QRegularExpression(QStringLiteral(R"([\+\-]?(\d+\.?\d*)[\s]*[kKgG])")),
        QRegularExpression(QStringLiteral(R"([^\d\.](\d+\.?\d*)[^\d\.])")),
        QRegularExpression(QStringLiteral(R"(^\s*(\d+\.?\d*)\s*$)")),
    };
    return patterns;
}

bool scaleFrameNumberChar(QChar c)
{
    return c.isDigit() || c == QLatin1Char('.');
}

// The sign of the number starting at start: blanks may stand between them
// ("ST,GS,-  0.500kg").
bool scaleFrameNegative(const QString& frame, qsizetype start)
{
    qsizetype i = start - 1;
    while (i >= 0 && (frame.at(i) == QLatin1Char(' ') || frame.at(i) == QLatin1Char('\t')))
        --i;
    // A number at the very start of the frame leaves i at -1 and counts as unsigned.
    return i >= 0 && frame.at(i) == QLatin1Char('-');
}
}

ScaleFrameReading ScaleFrameParser::readFrame(const QString& frame)
{
    for (const QRegularExpression& pattern : scaleWeightPatterns()) {
        auto it = pattern.globalMatch(frame);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // The bounds of the number alone, since some patterns also match a label or unit
            // around it. In "1.2.3" both "1.2" and "3" touch a further dot or digit, so the frame
            // gives nothing.
            const qsizetype start = match.capturedStart(1);
            const qsizetype end = match.capturedEnd(1);
            // Part of a longer number: 1234.56 is not 234.56.
            if ((start > 0 && scaleFrameNumberChar(frame.at(start - 1)))
                || (end < frame.size() && scaleFrameNumberChar(frame.at(end))))
                continue;
            bool ok = false;
            const double value = match.captured(1).toDouble(&ok);
            // A number out of range is passed over, not fatal: "1500 20" still gives 20.
            if (!ok || value < 0 || value >= 1000)
                continue;
            // The value stays without its sign: "-0.5" comes back as Negative with 0.5.
            if (scaleFrameNegative(frame, start))
                return { ScaleFrameReading::Kind::Negative, value, frame };
            return { ScaleFrameReading::Kind::Weight, value, frame };
        }
    }
    return { ScaleFrameReading::Kind::Nothing, 0, frame };
}

ScaleFrameReading ScaleFrameParser::read(const QString& text)
{
    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]"));
    const QStringList frames = text.split(lineEnds, Qt::SkipEmptyParts);
    // A last line without a usable number falls back to the one before it, while a negative one
    // ends the search, so an older positive weight cannot replace it.
    for (qsizetype i = frames.size() - 1; i >= 0; --i) {
        const ScaleFrameReading reading = readFrame(frames.at(i));
        if (reading.kind != ScaleFrameReading::Kind::Nothing)
            return reading;
    }
    return {};
}
