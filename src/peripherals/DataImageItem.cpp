/*
 * Decodes a picture from its "data:" address when the address is set, keeps the image, and paints
 * it scaled and centred. An address that cannot be decoded leaves a null image, which paints
 * nothing.
 */
#include "DataImageItem.h"

#include "PictureBytes.h"

#include <QDebug>
#include <QPainter>
#include <QUrl>

DataImageItem::DataImageItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

QImage DataImageItem::decode(const QString& address)
{
    if (!address.startsWith(QLatin1String("data:")))
        return {};
    const qsizetype comma = address.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    // Skips the five characters of "data:"; "data:image/png;base64,AAAA" leaves
    // "image/png;base64", whose ending selects the decoding.
    const QString header = address.mid(5, comma - 5);
    const QByteArray payload = address.mid(comma + 1).toLatin1();
    const QByteArray bytes = header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
        ? QByteArray::fromBase64(payload)
        : QByteArray::fromPercentEncoding(payload);
    // Checked before the image decoder sees the bytes.
    if (const QString why = PictureBytes::refusal(bytes); !why.isEmpty()) {
        qWarning() << "[DataImageItem] Picture refused:" << why;
        return {};
    }
    return QImage::fromData(bytes);
}

void DataImageItem::setAddress(const QString& address)
{
    if (address == m_address)
        return;
    m_address = address;
    // Decoded before the signal, because the decoded property announces its changes through it
    // too.
    m_image = decode(address);
    emit addressChanged();
    update();
}

void DataImageItem::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    // A 200x100 picture in a 100x100 item becomes 100x50 and starts at (0, 25).
    const QSize fitted = m_image.size().scaled(size().toSize(), Qt::KeepAspectRatio);
    const QRect target(QPoint((int(width()) - fitted.width()) / 2, (int(height()) - fitted.height()) / 2), fitted);
    painter->drawImage(target, m_image);
}
