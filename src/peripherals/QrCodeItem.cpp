/*
 * Encodes the text once, when it is set, and keeps the modules as a grid of bytes that paint()
 * draws as black squares. An empty text or a failed encoding leaves the width at 0, so nothing is
 * drawn over the white background.
 */
#include "QrCodeItem.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

QrCodeItem::QrCodeItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setFillColor(Qt::white);
}

void QrCodeItem::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Cleared first, so that a failed encoding does not leave the previous code on show.
    m_modules.clear();
    m_width = 0;
    if (!text.isEmpty()) {
        const QByteArray utf8 = text.toUtf8();
        // Version 0 lets the library choose the symbol size. The pointer's deleter frees the code
        // with the library's own function.
        const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
            QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
        if (code) {
            m_width = code->width;
            m_modules.resize(qsizetype(m_width) * m_width);
            // Only the lowest bit tells dark from light; the others carry the library's own marks.
            for (qsizetype i = 0; i < m_modules.size(); ++i)
                m_modules[i] = char(code->data[i] & 1);
        }
    }
    emit textChanged();
    update();
}

void QrCodeItem::paint(QPainter* painter)
{
    if (m_width <= 0)
        return;
    const int side = int(qMin(width(), height()));
    // Whole pixels per module, the symbol centred in what is left over.
    const int module = qMax(1, side / m_width);
    // With a side of 200 and 33 modules, each module is 6 pixels, the symbol 198, and the margin
    // 1.
    const int offsetX = (int(width()) - module * m_width) / 2;
    const int offsetY = (int(height()) - module * m_width) / 2;
    for (int y = 0; y < m_width; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (m_modules.at(qsizetype(y) * m_width + x))
                painter->fillRect(offsetX + x * module, offsetY + y * module, module, module, Qt::black);
        }
    }
}
