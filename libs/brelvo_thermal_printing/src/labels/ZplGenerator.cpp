#include "ZplGenerator.h"

#include "BarcodeFit.h"

#include <cmath>

namespace {
QString zplNumber(int value)
{
    return QString::number(value);
}
} // namespace

QString ZplGenerator::startLabel(int height, int width)
{
    return QStringLiteral("^XA\n^PW") + zplNumber(width) + QStringLiteral("\n^LL")
        + zplNumber(height) + u'\n';
}

QString ZplGenerator::fieldData(const QString& text)
{
    if (!text.contains(u'^') && !text.contains(u'~'))
        return QStringLiteral("^FD") + text;
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'_')
            escaped += QStringLiteral("_5F");
        else if (c == u'^')
            escaped += QStringLiteral("_5E");
        else if (c == u'~')
            escaped += QStringLiteral("_7E");
        else
            escaped += c;
    }
    return QStringLiteral("^FH^FD") + escaped;
}

QString ZplGenerator::generateText(int size, const QString& text, int x, int y, bool bold)
{
    const QString s = zplNumber(bold ? int(std::round(size * 1.1)) : size);
    return QStringLiteral("^FO") + zplNumber(x) + u',' + zplNumber(y) + QStringLiteral("^A0N,") + s
        + u',' + s + fieldData(text) + QStringLiteral("^FS\n");
}

QString ZplGenerator::generateBox(int x, int y, int width, int height, int thickness)
{
    return QStringLiteral("^FO") + zplNumber(x) + u',' + zplNumber(y) + QStringLiteral("^GB")
        + zplNumber(width) + u',' + zplNumber(height) + u',' + zplNumber(thickness)
        + QStringLiteral("^FS\n");
}

QString ZplGenerator::generateHorizontalLine(int length, int y)
{
    return generateBox(10, y, length, 0, 2);
}

QString ZplGenerator::generateBarcode(const QString& code, int height, int dpi, int labelWidth,
    int x, int y, int barcodeWidth, bool showText)
{
    int width = barcodeWidth;
    int left = x;
    if (!code.isEmpty()) {
        const BarcodeFit fit = BarcodeFit::compute(code, labelWidth, dpi);
        width = fit.moduleWidth;
        left = fit.x;
    }
    const QString flag = showText ? QStringLiteral("Y") : QStringLiteral("N");
    return QStringLiteral("^BY") + zplNumber(width) + QStringLiteral(",2.0,10\n^FO")
        + zplNumber(left) + u',' + zplNumber(y) + QStringLiteral("^BCN,") + zplNumber(height) + u','
        + flag + u',' + flag + QStringLiteral(",N,A") + fieldData(code) + QStringLiteral("^FS\n");
}

int ZplGenerator::calculateTextWidth(const QString& text, int size)
{
    return int(std::round(size * text.size() * 0.6));
}

int ZplGenerator::centerTextX(const QString& text, int size, int labelWidth)
{
    return int(std::round((labelWidth - calculateTextWidth(text, size)) / 2.0));
}
