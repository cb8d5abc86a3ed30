#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// How far the picture provider's download of one address has come, for a
// screen that shows a ring while a picture loads: an image provider tells
// its Image nothing until the picture is decoded.
class PictureDownload : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    // The fraction received, 0 while nothing is or the total is not known.
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)

public:
    explicit PictureDownload(QObject* parent = nullptr);

    QString address() const { return m_address; }
    void setAddress(const QString& address);
    qreal progress() const { return m_progress; }

    // From any thread: the provider's reply for address has received that much.
    static void report(const QString& address, qint64 received, qint64 total);
    // On the GUI thread, before the first picture loads.
    static void prepare();

signals:
    void addressChanged();
    void progressChanged();
    // The one shared instance's: a download's progress, to every element.
    void reported(const QString& address, qint64 received, qint64 total);

private:
    struct Hub { };
    explicit PictureDownload(Hub);
    static PictureDownload& hub();
    void onReported(const QString& address, qint64 received, qint64 total);

    QString m_address;
    qreal m_progress = 0;
};
