#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A picture given as a "data:" address, decoded here from the address
// itself: nothing is fetched. Scaled to fit, centred.
class DataImageItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool decoded READ decoded NOTIFY addressChanged)
public:
    explicit DataImageItem(QQuickItem* parent = nullptr);

    QString address() const { return m_address; }
    void setAddress(const QString& address);
    bool decoded() const { return !m_image.isNull(); }

    static QImage decode(const QString& address);

    void paint(QPainter* painter) override;

signals:
    void addressChanged();

private:
    QString m_address;
    QImage m_image;
};
