#include "DirectionsService.h"

#include "ApiHttpOverrides.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace {
struct DirectionsShapeError {
    QString why;
};

QJsonValue directionsMember(const QJsonValue& value, const char* key)
{
    if (!value.isObject())
        throw DirectionsShapeError { QStringLiteral("\"%1\" is not in an object").arg(QLatin1String(key)) };
    return value.toObject().value(QLatin1String(key));
}

QJsonValue directionsFirst(const QJsonValue& value, const char* what)
{
    if (!value.isArray() || value.toArray().isEmpty())
        throw DirectionsShapeError { QStringLiteral("no %1 in the answer").arg(QLatin1String(what)) };
    return value.toArray().first();
}

QList<QGeoCoordinate> routePointsOf(const QJsonObject& answer)
{
    const QJsonValue leg = directionsFirst(
        directionsMember(directionsFirst(answer.value(QLatin1String("routes")), "route"), "legs"),
        "leg");
    const QJsonValue steps = directionsMember(leg, "steps");
    if (!steps.isArray())
        throw DirectionsShapeError { QStringLiteral("the leg's \"steps\" is not a list") };
    QList<QGeoCoordinate> points;
    for (const QJsonValue& step : steps.toArray()) {
        const QJsonValue encoded = directionsMember(directionsMember(step, "polyline"), "points");
        if (!encoded.isString())
            throw DirectionsShapeError { QStringLiteral("a step's \"points\" is not text") };
        points << DirectionsService::_decodePolyline(encoded.toString());
    }
    return points;
}
}

DirectionsService::DirectionsService(QString host, QString key, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_key(std::move(key))
{
}

QString DirectionsService::degreesText(double degrees)
{
    QString text = QString::number(degrees, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QUrl DirectionsService::requestUrl(
    const QGeoCoordinate& origin, const QGeoCoordinate& destination) const
{
    QUrl url(m_host);
    url.setPath(url.path() + QStringLiteral("/maps/api/directions/json"));
    const auto point = [](const QGeoCoordinate& c) {
        return degreesText(c.latitude()) + QLatin1Char(',') + degreesText(c.longitude());
    };
    const auto item = [](const char* name, const QString& value) {
        return QLatin1String(name) + QLatin1Char('=')
            + QString::fromLatin1(QUrl::toPercentEncoding(value, ",-."));
    };
    url.setQuery(QStringList { item("origin", point(origin)),
        item("destination", point(destination)), item("mode", QStringLiteral("driving")),
        item("key", m_key) }
                     .join(QLatin1Char('&')));
    return url;
}

QString DirectionsService::withoutQuery(QString error, const QUrl& url, const QString& key)
{
    const QString bare = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    for (const QString& full : { url.toString(), QString::fromUtf8(url.toEncoded()),
             url.toDisplayString() })
        error.replace(full, bare);
    // Whatever else named it: the key goes too.
    if (!key.isEmpty()) {
        error.replace(key, QStringLiteral("…"));
        error.replace(QString::fromLatin1(QUrl::toPercentEncoding(key)), QStringLiteral("…"));
    }
    return error;
}

QCoro::Task<DirectionsAnswer> DirectionsService::getDirections(
    QGeoCoordinate origin, QGeoCoordinate destination)
{
    const QUrl url = requestUrl(origin, destination);
    const QString key = m_key;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    DirectionsAnswer answer;
    QNetworkAccessManager* client = ApiHttpOverrides::client();
    if (!client) {
        answer.error = QStringLiteral("Operation canceled");
        co_return answer;
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        client->get(request), [](QNetworkReply* r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // The HTTP client names the request's address in its error.
        answer.error = withoutQuery(
            reply->errorString() + QStringLiteral(", uri=") + url.toString(), url, key);
        co_return answer;
    }
    answer.httpStatus = status.toInt();
    if (answer.httpStatus != 200) {
        answer.outcome = DirectionsAnswer::Outcome::HttpStatus;
        co_return answer;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    try {
        if (parseError.error != QJsonParseError::NoError)
            throw DirectionsShapeError { QStringLiteral("FormatException: ") + parseError.errorString() };
        if (!document.isObject())
            throw DirectionsShapeError { QStringLiteral("the answer is not a JSON object") };
        const QJsonObject object = document.object();
        if (object.value(QLatin1String("status")) != QJsonValue(QStringLiteral("OK"))) {
            answer.outcome = DirectionsAnswer::Outcome::NotOk;
            co_return answer;
        }
        answer.points = routePointsOf(object);
        answer.outcome = DirectionsAnswer::Outcome::Route;
    } catch (const DirectionsShapeError& e) {
        answer.outcome = DirectionsAnswer::Outcome::Failed;
        answer.error = withoutQuery(e.why, url, key);
    }
    co_return answer;
}

QList<QGeoCoordinate> DirectionsService::_decodePolyline(const QString& encoded)
{
    QList<QGeoCoordinate> points;
    const QByteArray bytes = encoded.toLatin1();
    qsizetype index = 0;
    qint64 latitude = 0;
    qint64 longitude = 0;
    // One signed value: five-bit chunks, lowest first, offset by 63; the
    // last chunk lacks the 0x20 flag; the lowest bit carries the sign.
    const auto next = [&](qint64& total) {
        qint64 result = 0;
        int shift = 0;
        int chunk = 0;
        do {
            if (index >= bytes.size())
                return false;
            chunk = int(uchar(bytes.at(index++))) - 63;
            result |= qint64(chunk & 0x1f) << shift;
            shift += 5;
        } while (chunk >= 0x20 && shift < 60);
        total += (result & 1) ? ~(result >> 1) : (result >> 1);
        return true;
    };
    while (index < bytes.size()) {
        if (!next(latitude) || !next(longitude))
            break;
        points << QGeoCoordinate(double(latitude) / 1e5, double(longitude) / 1e5);
    }
    return points;
}
