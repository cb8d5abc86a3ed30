#pragma once

#include <QGeoCoordinate>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

// What a Directions request came to.
struct DirectionsAnswer {
    enum class Outcome {
        Route, // HTTP 200 with "status" "OK": the steps' points in order
        NotOk, // HTTP 200 with another "status" (no route found, key refused)
        HttpStatus, // any other HTTP status
        Failed, // no answer or an unreadable one; error says why
    };
    Outcome outcome = Outcome::Failed;
    QList<QGeoCoordinate> points;
    int httpStatus = 0;
    QString error; // never holds the request's query (it carries the key)
};

// The driving route between two points from the map service's Directions
// web API ("/maps/api/directions/json" on its host).
class DirectionsService : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 30000;

    DirectionsService(QString host, QString key, QObject* parent = nullptr);
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    QCoro::Task<DirectionsAnswer> getDirections(QGeoCoordinate origin, QGeoCoordinate destination);

    // The request: "origin", "destination", "mode" "driving" and "key", in
    // this order.
    QUrl requestUrl(const QGeoCoordinate& origin, const QGeoCoordinate& destination) const;
    // The shortest text that reads back to the same degrees; an integral
    // value keeps ".0".
    static QString degreesText(double degrees);
    // Google's encoded polyline format, five decimals per coordinate.
    static QList<QGeoCoordinate> _decodePolyline(const QString& encoded);
    // The error as the HTTP client gave it, with the address's query (and
    // so the key) removed.
    static QString withoutQuery(QString error, const QUrl& url, const QString& key);

private:
    QString m_host;
    QString m_key;
    int m_timeoutMs = defaultTimeoutMs;
};
