#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>

class QNetworkAccessManager;
class TransferCancel;

// One answer of an update request; error is set on a refused address, a
// transport failure or silence, and then status is 0.
struct UpdateHttpAnswer {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString error;
    bool cancelled = false; // the person cancelled it
    bool failed() const { return !error.isEmpty(); }
};

// Requests of the updater: https with the certificate checked, plain http
// only to this machine, no redirect that leaves those rules, and an answer
// that stays silent for silenceMs (on the process clock) is given up.
namespace UpdateHttp {
using Headers = QList<QPair<QByteArray, QByteArray>>;
using Progress = std::function<void(qint64 received, qint64 total)>;

// Empty when the address may be fetched, else why not.
QString refusal(const QUrl& url);

// The most an answer may hold: the size a feed item announced, or a ceiling
// of our own for what nobody announced. 0: no cap.
struct SizeCap {
    qint64 bytes = 0;
    bool announced = false;
    static SizeCap ceiling(qint64 bytes) { return { bytes, false }; }
    static SizeCap announcedAs(qint64 bytes) { return { bytes, true }; }
};

// A transfer may also carry a size cap (an answer announced or arriving
// larger is given up, and nothing of it is kept) and the person's Cancel. An
// answer cut off before its announced length is a failure.
QCoro::Task<UpdateHttpAnswer> get(QNetworkAccessManager& network, QUrl url, Headers headers,
    qint64 silenceMs, Progress progress = {}, SizeCap cap = {}, TransferCancel* cancel = nullptr);
}
