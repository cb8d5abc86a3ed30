#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A QR code of a text, drawn black on white and filling the item, each
// module a whole number of pixels so a camera reads it from the screen.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool encoded READ encoded NOTIFY textChanged)
public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool encoded() const { return m_width > 0; }

    void paint(QPainter* painter) override;

signals:
    void textChanged();

private:
    QString m_text;
    QByteArray m_modules; // one byte per module, row by row; 1 is dark
    int m_width = 0;
};
