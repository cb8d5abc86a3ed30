#pragma once

#include <QImage>
#include <QString>

#include <vector>

#ifdef BRELVO_HAVE_ZBAR
#include <zbar.h>
#endif

// The text of the QR code in a picture, read with zbar; transparent and
// light pixels count as white. Empty when nothing reads.
inline QString readQr(const QImage& picture)
{
#ifdef BRELVO_HAVE_ZBAR
    // zbar wants a quiet zone around the symbol.
    const int margin = 40;
    QImage canvas(
        picture.width() + 2 * margin, picture.height() + 2 * margin, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            if (qAlpha(p) > 127 && qGray(p) < 128)
                canvas.setPixel(x + margin, y + margin, qRgb(0, 0, 0));
        }
    }
    const QImage grey = canvas.convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> luma;
    for (int y = 0; y < grey.height(); ++y)
        luma.insert(luma.end(), grey.constScanLine(y), grey.constScanLine(y) + grey.width());
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image image(unsigned(grey.width()), unsigned(grey.height()), "Y800", luma.data(),
        static_cast<unsigned long>(luma.size()));
    scanner.scan(image);
    for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol)
        return QString::fromStdString(symbol->get_data());
    return {};
#else
    Q_UNUSED(picture);
    return {};
#endif
}

inline bool canReadQr()
{
#ifdef BRELVO_HAVE_ZBAR
    return true;
#else
    return false;
#endif
}
