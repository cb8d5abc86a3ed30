#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QString>

// The body bytes of the running answers to a path (the end of their URL's
// path) that reached the client below root, a network manager or what owns
// one, and wait there to be read: a test waits on them before its Clock
// moves a transfer on.
inline qint64 bytesArrived(const QObject& root, const QString& path)
{
    qint64 bytes = 0;
    for (const QNetworkReply* reply : root.findChildren<QNetworkReply*>())
        if (reply->isRunning() && reply->url().path().endsWith(path))
            bytes += reply->bytesAvailable();
    return bytes;
}

// The requests to a path still running below root. A limit that ends a
// request aborts it, so one still running shows a limit that has not
// ended; none running after an answer was let go shows that the client
// has taken the answer (what it does next runs from the finished signal).
inline int repliesRunning(const QObject& root, const QString& path)
{
    int running = 0;
    for (const QNetworkReply* reply : root.findChildren<QNetworkReply*>())
        if (reply->isRunning() && reply->url().path().endsWith(path))
            ++running;
    return running;
}
