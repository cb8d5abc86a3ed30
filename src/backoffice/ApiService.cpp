/*
 * Builds a back-office request, sends it through the shared HTTP client and turns the outcome into
 * either a status with a body or an error. send() takes the address from requestUrl() and the
 * headers from headersFor(), writes the body as JSON, then suspends until the reply ends or a
 * limit stops it. A status whose body arrived whole is an answer even when it is 404 or 500, so a
 * caller has to look at both the error and the status. json() and jsonObject() then parse the
 * body, while envelopeResponse() and failureResponse() produce the ApiResponse with the text a
 * person sees.
 */
#include "ApiService.h"
#include "ApiServiceTag.h"

#include "ApiHttpOverrides.h"
#include "Clock.h"
#include "EnvironmentConfig.h"
#include "JsonRead.h"
#include "ReplyWatch.h"
#include "SessionToken.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <exception>
#include <stdexcept>

namespace {
using ApiServiceTag::kTag;

QByteArray headerBytes(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    if (bytes.isNull())
        bytes = QByteArray(""); // a null value would drop the header
    return bytes;
}

// Query values can hold customer phone numbers and names: console lines
// show the keys only.
QString withoutQueryValues(const QString& address)
{
    // "/x?phone=98&page=2" becomes "/x?phone=…&page=…"; an item with no "=" stays as it is, and so
    // does an address with no query.
    const qsizetype mark = address.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return address;
    QStringList items = address.mid(mark + 1).split(QLatin1Char('&'));
    for (QString& item : items) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals >= 0)
            item = item.left(equals + 1) + QStringLiteral("…");
    }
    return address.left(mark + 1) + items.join(QLatin1Char('&'));
}

// Compact JSON text of a map with the given keys first, in that order, then
// the others as Qt sorts them.
QByteArray orderedJson(
    const QJsonObject& object, const QStringList& order, const QStringList& listItemOrder = {})
{
    // QJsonDocument writes only a list or a map at the top level, so the value is wrapped in a
    // list and the two brackets are cut off again: "ab" is written as ["ab"] and comes back with
    // its quotes alone.
    const auto plainText = [](const QJsonValue& value) {
        const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
        return wrapped.mid(1, wrapped.size() - 2);
    };
    // Only maps that stand directly in a list under one of this object's keys get listItemOrder.
    // The recursive call passes no list order of its own, so anything nested deeper keeps Qt's
    // sorting.
    const auto valueText = [&](const QJsonValue& value) {
        if (listItemOrder.isEmpty() || !value.isArray())
            return plainText(value);
        QList<QByteArray> elements;
        for (const QJsonValue& element : value.toArray())
            elements << (element.isObject() ? orderedJson(element.toObject(), listItemOrder) : plainText(element));
        return '[' + elements.join(',') + ']';
    };
    QList<QByteArray> members;
    const auto add = [&](const QString& key) {
        members << plainText(key) + ':' + valueText(object.value(key));
    };
    // Keys the object lacks are skipped, so the order may name optional ones. With order b, x and
    // the object {a, b, c} the result is b, a, c. A key must stand in the order only once, or it
    // would be written twice.
    for (const QString& key : order)
        if (object.contains(key))
            add(key);
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!order.contains(it.key()))
            add(it.key());
    return '{' + members.join(',') + '}';
}

// The replacement runs after the encoding, when a real plus sign is already "%2B", so the two
// cannot be confused: "a b+c" gives "a+b%2Bc".
QString queryComponent(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text).replace("%20", "+"));
}
}

// ---------------------------------------------------------------- HttpAnswer

bool HttpAnswer::statusIn(std::initializer_list<int> codes) const
{
    // A transport error matches no code at all, so callers need no separate failed() check before
    // this one.
    return !failed() && std::find(codes.begin(), codes.end(), status) != codes.end();
}

// The brackets let a bare value such as true or 12 parse, since a document's top level must be a
// list or a map. They also make the size check necessary: an empty body gives a list of none and
// "1,2" a list of two, and both are refused.
std::optional<QJsonValue> HttpAnswer::json(RequestError* formatError) const
{
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &parseError);
    if (parseError.error != QJsonParseError::NoError || doc.array().size() != 1) {
        if (formatError)
            *formatError = RequestError::format(parseError.error != QJsonParseError::NoError
                    ? parseError.errorString()
                    : QStringLiteral("not a single JSON value"));
        return std::nullopt;
    }
    return doc.array().first();
}

// Valid JSON of another kind, such as a list or null, is a format error here too, so a caller that
// gets a value can read keys from it directly.
std::optional<QJsonObject> HttpAnswer::jsonObject(RequestError* formatError) const
{
    const auto value = json(formatError);
    if (!value)
        return std::nullopt;
    if (!value->isObject()) {
        if (formatError)
            *formatError = RequestError::format(QStringLiteral("the answer is not a JSON object"));
        return std::nullopt;
    }
    return value->toObject();
}

// ---------------------------------------------------------------- ApiService

ApiService::ApiService(QObject* parent)
    : QObject(parent)
{
}

namespace {
RequestHeaders standardHeaders(const std::optional<QString>& bearerToken)
{
    return bearerToken ? AppConfig::apiHeadersWithToken(*bearerToken) : AppConfig::API_HEADERS();
}
}

RequestHeaders ApiService::_reportHeaders(const std::optional<QString>& bearerToken)
{
    RequestHeaders headers = standardHeaders(bearerToken);
    const int branchId = StoreInfoManager::branchId();
    // Without a positive branch id the header is not set at all, rather than sent as 0.
    if (branchId > 0)
        headers.set(QStringLiteral("X-Branch-Id"), QString::number(branchId));
    return headers;
}

// Standard and Login return from inside the switch; Authorised and Report break out of it to reach
// the shared step that sets "Authorization". A given bearerToken takes precedence over the
// session's.
RequestHeaders ApiService::headersFor(HeaderForm form, const std::optional<QString>& bearerToken)
{
    RequestHeaders headers;
    switch (form) {
    case HeaderForm::Standard:
        return standardHeaders(bearerToken);
    case HeaderForm::Login:
        headers = standardHeaders(bearerToken);
        headers.remove(QStringLiteral("Authorization"));
        return headers;
    case HeaderForm::Authorised:
        headers = standardHeaders(bearerToken);
        break;
    case HeaderForm::Report:
        headers = _reportHeaders(bearerToken);
        break;
    }
    headers.set(QStringLiteral("Authorization"),
        QStringLiteral("Bearer ") + bearerToken.value_or(sessionBearerToken()));
    return headers;
}

// A slash becomes "%2F" and a question mark "%3F", so a text id stays one segment. Dots are not
// encoded, which is why requestUrl() has to check for "." and ".." itself.
QString ApiService::segment(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString ApiService::segment(qint64 value)
{
    return QString::number(value);
}

QString ApiService::encodeQuery(const QueryItems& query)
{
    QStringList parts;
    for (const auto& [key, value] : query)
        parts << queryComponent(key) + QLatin1Char('=') + queryComponent(value);
    return parts.join(QLatin1Char('&'));
}

QUrl ApiService::requestUrl(const QString& path, const QueryItems& query)
{
    QString text = EnvironmentConfig::apiBaseUrl() + path;
    // A path may already carry a query: "/a?x=1" with y=2 becomes "/a?x=1&y=2", while "/a" becomes
    // "/a?y=2".
    if (!query.isEmpty())
        text += (path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
            + encodeQuery(query);
    const QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::TolerantMode);
    // URL parsing decodes "%2E", so a "." or ".." id would still climb the
    // path: such a request is refused instead of sent.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    // Only a whole segment counts, so an id like "a..b" passes, and dots in the query are not
    // looked at. send() catches the exception and reports it as an error.
    if (segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral("..")))
        throw std::invalid_argument("Invalid request path");
    return url;
}

namespace {
// An answer whose status came but whose body did not all arrive: the
// connection failed under it, or it is shorter than its Content-Length
// (unless compressed, where the length counts the compressed bytes, or
// an answer that carries no body whatever its length says).
bool cutOff(QNetworkReply& reply, int status, const QByteArray& method)
{
    // The errors below ContentAccessDenied are connection and proxy failures. Those from there on,
    // such as the one Qt reports for a 404, come with a complete HTTP answer and must not count as
    // cut off, except ProtocolFailure, where the exchange itself broke.
    const QNetworkReply::NetworkError error = reply.error();
    const bool transport = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolFailure;
    if (transport)
        return true;
    if (method == "HEAD" || status == 204 || status == 304 || (status >= 100 && status < 200))
        return false;
    // This compares against what is still buffered, so it must run before the body is read. A
    // length of 500 with 320 bytes waiting is cut off; with no length announced there is nothing
    // to compare and the body is accepted.
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    return length.isValid() && (encoding.isEmpty() || encoding == "identity")
        && reply.bytesAvailable() < length.toLongLong();
}
}

// The request is taken by value because the coroutine outlives the call expression: a reference
// could dangle once it is suspended.
QCoro::Task<HttpAnswer> ApiService::send(ApiRequest request) const
{
    HttpAnswer answer;
    const QString tag = request.tag.isEmpty() ? withoutQueryValues(request.path) : request.tag;
    QNetworkRequest netRequest;
    QByteArray payload;
    try {
        netRequest.setUrl(requestUrl(request.path, request.query));
        // The request carries the API key and the bearer token: a redirect
        // may not take them to another scheme, host or port.
        netRequest.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        // The request's own changes are applied after the form's headers, so they win over a
        // header of the same name, "Authorization" included.
        RequestHeaders headers = headersFor(request.headers, request.bearerToken);
        for (const auto& [name, value] : request.headerChanges.items())
            headers.set(name, value);
        for (const auto& [name, value] : headers.items())
            netRequest.setRawHeader(name.toUtf8(), headerBytes(value));
        // The key orders matter only for a map body; a list body is written as Qt gives it.
        if (request.body) {
            if (request.body->isArray())
                payload = QJsonDocument(request.body->toArray()).toJson(QJsonDocument::Compact);
            else if (!request.bodyKeyOrder.isEmpty())
                payload = orderedJson(request.body->toObject(), request.bodyKeyOrder, request.listItemKeyOrder);
            else
                payload = QJsonDocument(request.body->toObject()).toJson(QJsonDocument::Compact);
        }
    } catch (const std::exception& e) {
        // Nothing has been sent at this point, so a refused path or any other building failure
        // ends as an ordinary error in the answer and not as an exception.
        answer.error = RequestError::other(QString::fromUtf8(e.what()));
        qWarning().noquote() << kTag + tag + QStringLiteral(" could not be built: ")
                + answer.error->text;
        co_return answer;
    }

    const QUrl url = netRequest.url();
    qInfo().noquote() << kTag + tag + QLatin1Char(' ') + QString::fromLatin1(request.method)
            + QLatin1Char(' ') + withoutQueryValues(url.toString(QUrl::RemoveUserInfo));
    // A null client means the application is shutting down, so this check has to come before any
    // use of it.
    QNetworkAccessManager* client = ApiHttpOverrides::client();
    if (!client) {
        answer.error = RequestError::other(QStringLiteral("Cancelled"));
        qInfo().noquote() << kTag + tag + QStringLiteral(" cancelled: the application is ending");
        co_return answer;
    }
    // No body and an empty map differ: the first sends no payload, the second sends "{}".
    QNetworkReply* reply = request.body
        ? client->sendCustomRequest(netRequest, request.method, payload)
        : client->sendCustomRequest(netRequest, request.method);

    // Requests wait within a limit unless they ask for none: a back office
    // that takes the connection and never answers would otherwise hold the
    // splash, the login list or a sync pass until a restart. A transfer
    // waits while its answer keeps arriving.
    TransferLimits limits;
    limits.idleMs = request.idleTimeoutMs;
    // A total of 0 means no limit. With nothing set the result is 30000; a timeoutMs of 8000 gives
    // 8000 and kNoTimeLimit gives 0. Any idleTimeoutMs above 0 also gives 0, whatever timeoutMs
    // says.
    limits.totalMs = request.idleTimeoutMs > 0 || request.timeoutMs == kNoTimeLimit
        ? 0
        : (request.timeoutMs > 0 ? request.timeoutMs : kStandardTimeoutMs);
    limits.maxBytes = request.maxBytes;
    limits.cancel = request.cancel;
    ReplyWatch watch(reply, limits);
    const TransferEnd end = co_await watch;
    if (end != TransferEnd::Finished) {
        // Abort, so a hung request cannot keep one of the client's few
        // connections to the host and stall the calls behind it.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        // The connection above must be made before this call, because abort() makes the reply emit
        // finished(), and that signal is what gets the reply deleted.
        reply->abort();
        if (end == TransferEnd::Cancelled) {
            answer.error = RequestError::other(QStringLiteral("Cancelled"));
            qInfo().noquote() << kTag + tag + QStringLiteral(" cancelled");
        } else if (end == TransferEnd::TooLarge) {
            answer.error = RequestError::tooLarge(limits.maxBytes);
            qWarning().noquote() << kTag + tag
                    + QStringLiteral(" stopped: larger than %1 bytes").arg(limits.maxBytes);
        } else if (end == TransferEnd::Silent) {
            answer.error = RequestError::timeout(limits.idleMs);
            qWarning().noquote() << kTag + tag
                    + QStringLiteral(" stopped arriving: nothing for %1 ms").arg(limits.idleMs);
        } else {
            answer.error = RequestError::timeout(limits.totalMs);
            qWarning().noquote() << kTag + tag + QStringLiteral(" timed out after %1 ms").arg(limits.totalMs);
        }
        co_return answer;
    }
    // Deletion waits for the event loop, so the reply stays usable for the rest of this function.
    // That holds only while no co_await stands between here and the last use of the reply.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An invalid status means that no HTTP answer came at all. cutOff() goes before readAll(),
    // which empties the buffer it measures.
    if (status.isValid() && !cutOff(*reply, status.toInt(), request.method)) {
        answer.status = status.toInt();
        answer.body = reply->readAll();
        qInfo().noquote() << kTag + tag + QStringLiteral(" -> %1").arg(answer.status);
    } else {
        // A short body with no error of its own: the connection ended early.
        const QNetworkReply::NetworkError error
            = reply->error() == QNetworkReply::NoError ? QNetworkReply::RemoteHostClosedError : reply->error();
        answer.error = RequestError::fromReply(error, reply->errorString(), url.host());
        qWarning().noquote() << kTag + tag + QStringLiteral(" failed: ") + answer.error->text;
    }
    co_return answer;
}

// The first match wins, so the order decides the text: a Socket error whose text says "Connection
// refused" gets the "No internet connection" sentence, and the refused one is left for other
// kinds. The raw error text is never returned.
QString ApiService::_getUserFriendlyErrorMessage(const RequestError& error)
{
    using K = RequestError::Kind;
    const QString& t = error.text;
    const QString timeout = QStringLiteral(
        "Connection timeout. Please check your internet connection and try again.");
    if (error.kind == K::Socket || error.kind == K::ClientSocket)
        return QStringLiteral("No internet connection. Please check your network and try again.");
    if (error.kind == K::Timeout || t.contains(QLatin1String("TimeoutException")))
        return timeout;
    if (t.contains(QLatin1String("Connection refused")))
        return QStringLiteral("Cannot reach server. Please check your internet connection.");
    if (t.contains(QLatin1String("Failed host lookup")))
        return QStringLiteral("No internet connection. Please check your network settings.");
    if (t.contains(QLatin1String("Connection closed")))
        return QStringLiteral("Connection lost. Please check your internet and try again.");
    if (error.kind == K::Format || t.contains(QLatin1String("FormatException")))
        return QStringLiteral("Invalid server response. Please try again.");
    if (error.kind == K::HttpProtocol)
        return QStringLiteral("Server error. Please try again later.");
    return QStringLiteral("Something went wrong. Please try again later.");
}

std::optional<QString> ApiService::_tryParseErrorMessage(const QByteArray& body)
{
    HttpAnswer answer;
    answer.body = body;
    // Borrows the answer's own parser, so a body that is empty, not JSON or not a map gives
    // nothing and the caller can use its own text.
    const auto object = answer.jsonObject();
    if (!object)
        return std::nullopt;
    const QJsonValue message = object->value(QLatin1String("message"));
    if (message.isUndefined() || message.isNull())
        return std::nullopt;
    if (message.isString() || message.isDouble() || message.isBool())
        return JsonRead::text(message);
    // A list or map is passed on as its JSON text, so a message of ["a","b"] is shown in that form
    // instead of being lost.
    return QString::fromUtf8(message.isArray()
            ? QJsonDocument(message.toArray()).toJson(QJsonDocument::Compact)
            : QJsonDocument(message.toObject()).toJson(QJsonDocument::Compact));
}

ApiResponse ApiService::failureResponse(const RequestError& error, bool markConnectivity)
{
    ApiResponse response;
    response.success = false;
    response.message = _getUserFriendlyErrorMessage(error);
    // With markConnectivity false the flag stays off even for a real connection failure, so
    // callers without an offline path do not take one.
    response.isConnectivityError = markConnectivity && isConnectivityFailure(error);
    // After a time-out the back office may still have carried the request out, since a late answer
    // is dropped; a caller must not treat this as proof that nothing happened.
    response.outcomeUnknown = error.kind == RequestError::Kind::Timeout;
    return response;
}

ApiResponse ApiService::envelopeResponse(
    const QJsonObject& answer, const QString& successText, const QString& failureText)
{
    ApiResponse response;
    // Only the JSON value true counts: 1 or the text "true" is a failure. The HTTP status is not
    // looked at here, so the caller has to judge it.
    response.success = answer.value(QLatin1String("success")) == QJsonValue(true);
    const QJsonValue message = answer.value(QLatin1String("message"));
    response.message
        = message.isString() ? message.toString() : (response.success ? successText : failureText);
    const QJsonValue data = answer.value(QLatin1String("data"));
    // An explicit null is still assigned; only a missing "data" leaves the response's field as it
    // was constructed.
    if (!data.isUndefined())
        response.data = data;
    return response;
}
