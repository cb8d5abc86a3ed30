#include "FakeBackOffice.h"

#include "Clock.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

// ------------------------------------------------------------ RecordedRequest

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto& h : headers)
        names << h.first;
    return names;
}

QJsonObject RecordedRequest::json() const
{
    return QJsonDocument::fromJson(body).object();
}

namespace {
// Splits a multipart body into (disposition header, content) pairs.
QList<QPair<QByteArray, QByteArray>> multipartParts(
    const QByteArray& contentType, const QByteArray& body)
{
    QList<QPair<QByteArray, QByteArray>> parts;
    const int b = contentType.indexOf("boundary=");
    if (b < 0)
        return parts;
    QByteArray boundary = contentType.mid(b + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        const qsizetype next = body.indexOf(delimiter, pos);
        if (headerEnd < 0 || next < 0)
            break;
        const QByteArray head = body.mid(pos, headerEnd - pos);
        const QByteArray content = body.mid(headerEnd + 4, next - headerEnd - 4 - 2);
        parts.append({ head, content });
        pos = next;
    }
    return parts;
}

QByteArray dispositionValue(const QByteArray& head, const QByteArray& name)
{
    static const QRegularExpression nameRe(QStringLiteral("(?:^|[;\\s])%1=\"([^\"]*)\""));
    const QRegularExpression re(nameRe.pattern().arg(QString::fromLatin1(name)));
    const auto m = re.match(QString::fromUtf8(head));
    return m.hasMatch() ? m.captured(1).toUtf8() : QByteArray();
}
}

QMap<QString, QByteArray> RecordedRequest::multipartFields() const
{
    QMap<QString, QByteArray> fields;
    for (const auto& [head, content] : multipartParts(header("Content-Type"), body))
        fields.insert(QString::fromUtf8(dispositionValue(head, "name")), content);
    return fields;
}

QMap<QString, QString> RecordedRequest::multipartFileNames() const
{
    QMap<QString, QString> names;
    for (const auto& [head, content] : multipartParts(header("Content-Type"), body)) {
        const QByteArray file = dispositionValue(head, "filename");
        if (!file.isEmpty())
            names.insert(
                QString::fromUtf8(dispositionValue(head, "name")), QString::fromUtf8(file));
    }
    return names;
}

// ---------------------------------------------------------------- FakeResponse

FakeResponse FakeResponse::json(const QJsonObject& object, int status)
{
    FakeResponse r;
    r.status = status;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return r;
}

qsizetype FakeResponse::bodySentBy(int steps) const
{
    if (neverAnswer)
        return 0;
    const qsizetype end = silentAfter >= 0 ? std::min(silentAfter, body.size()) : body.size();
    return chunkBytes > 0 ? std::min(end, chunkBytes * (steps + 1)) : end;
}

FakeResponse FakeResponse::envelope(const QJsonValue& data, const QString& message)
{
    return json(QJsonObject { { QStringLiteral("success"), true },
        { QStringLiteral("message"), message }, { QStringLiteral("data"), data } });
}

FakeResponse FakeResponse::failure(int status, const QString& message)
{
    return json(QJsonObject { { QStringLiteral("success"), false },
                    { QStringLiteral("message"), message } },
        status);
}

// -------------------------------------------------------------- FakeBackOffice

FakeBackOffice::FakeBackOffice(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    m_fallback = [](const RecordedRequest&) {
        return FakeResponse::failure(404, QStringLiteral("Not found"));
    };
    connect(m_server, &QTcpServer::newConnection, this, &FakeBackOffice::onNewConnection);
}

FakeBackOffice::~FakeBackOffice() = default;

bool FakeBackOffice::listen(quint16 port, const QHostAddress& address)
{
    // QTcpServer binds with address reuse: brought back on its port, the
    // server listens at once beside its old connections still closing.
    if (!m_server->listen(address, port))
        return false;
    m_address = address;
    m_port = m_server->serverPort();
    return true;
}

void FakeBackOffice::refuse()
{
    m_server->close();
    if (!m_reserved.hold(m_address, m_port))
        qWarning("FakeBackOffice: port %u could not be kept after refusing", unsigned(m_port));
    const QList<QTcpSocket*> open = m_buffers.keys();
    for (QTcpSocket* socket : open)
        socket->abort();
    m_held.clear();
}

bool FakeBackOffice::resume()
{
    m_reserved.release();
    return m_server->isListening() || m_server->listen(m_address, m_port);
}

quint16 FakeBackOffice::port() const
{
    return m_port;
}

QString FakeBackOffice::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString FakeBackOffice::apiBase() const
{
    return baseUrl() + m_prefix;
}

void FakeBackOffice::on(const QByteArray& method, const QString& path, const FakeResponse& response)
{
    on(method, path, [response](const RecordedRequest&) { return response; });
}

void FakeBackOffice::on(const QByteArray& method, const QString& path, Handler handler)
{
    if (path.contains(QLatin1Char('{'))) {
        Pattern pattern { QString::fromLatin1(method.toUpper()), path.split(QLatin1Char('/')),
            std::move(handler) };
        for (Pattern& known : m_patterns)
            if (known.method == pattern.method && known.segments == pattern.segments) {
                known = std::move(pattern); // a later script replaces the earlier one
                return;
            }
        m_patterns.append(std::move(pattern));
        return;
    }
    m_handlers.insert(
        QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path, std::move(handler));
}

void FakeBackOffice::holdAnswersTo(const QByteArray& method, const QString& path)
{
    const QString key = QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
    Handler inner = m_handlers.value(key);
    if (!inner)
        return;
    m_handlers.insert(key, [inner](const RecordedRequest& request) {
        FakeResponse response = inner(request);
        response.held = true;
        return response;
    });
}

FakeBackOffice::Handler FakeBackOffice::handlerFor(RecordedRequest& request) const
{
    const QString method = QString::fromLatin1(request.method.toUpper());
    if (const auto exact = m_handlers.find(method + QLatin1Char(' ') + request.path);
        exact != m_handlers.end())
        return *exact;
    const QStringList segments = request.path.split(QLatin1Char('/'));
    for (const Pattern& pattern : m_patterns) {
        if (pattern.method != method || pattern.segments.size() != segments.size())
            continue;
        QMap<QString, QString> params;
        bool matches = true;
        for (qsizetype i = 0; matches && i < segments.size(); ++i) {
            const QString& want = pattern.segments[i];
            if (want.startsWith(QLatin1Char('{')) && want.endsWith(QLatin1Char('}'))
                && !segments[i].isEmpty())
                params.insert(
                    want.mid(1, want.size() - 2), QUrl::fromPercentEncoding(segments[i].toUtf8()));
            else
                matches = want == segments[i];
        }
        if (matches) {
            request.pathParams = params;
            return pattern.handler;
        }
    }
    return m_fallback;
}

QList<RecordedRequest> FakeBackOffice::requestsTo(const QString& path) const
{
    QList<RecordedRequest> out;
    for (const auto& r : m_requests)
        if (r.path == path)
            out << r;
    return out;
}

int FakeBackOffice::openConnections() const
{
    return int(m_buffers.size());
}

void FakeBackOffice::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeBackOffice::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    while (tryParse(socket, buffer)) { }
}

bool FakeBackOffice::tryParse(QTcpSocket* socket, QByteArray& buffer)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    RecordedRequest request;
    request.method = requestLine.value(0);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    }
    qsizetype bodyStart = headerEnd + 4;
    if (request.header("Transfer-Encoding").toLower() == "chunked") {
        QByteArray body;
        qsizetype pos = bodyStart;
        for (;;) {
            const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return false;
            const int size = buffer.mid(pos, lineEnd - pos).toInt(nullptr, 16);
            if (buffer.size() < lineEnd + 2 + size + 2)
                return false;
            if (size == 0) {
                pos = lineEnd + 4;
                break;
            }
            body += buffer.mid(lineEnd + 2, size);
            pos = lineEnd + 2 + size + 2;
        }
        request.body = body;
        buffer.remove(0, pos);
    } else {
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (buffer.size() < bodyStart + length)
            return false;
        request.body = buffer.mid(bodyStart, length);
        buffer.remove(0, bodyStart + length);
    }
    const QUrl url(QString::fromUtf8(requestLine.value(1)));
    request.path = url.path(QUrl::FullyEncoded);
    if (!m_prefix.isEmpty() && request.path.startsWith(m_prefix + QLatin1Char('/')))
        request.path = request.path.mid(m_prefix.size());
    request.query = QUrlQuery(url);
    handle(socket, std::move(request));
    return true;
}

void FakeBackOffice::handle(QTcpSocket* socket, RecordedRequest request)
{
    const Handler handler = handlerFor(request);
    m_requests.append(request);
    emit requestReceived(request);
    const FakeResponse response = handler(request);
    if (response.neverAnswer)
        return;
    if (response.dropConnection) {
        socket->abort();
        return;
    }
    if (response.held) {
        m_held.append({ QPointer<QTcpSocket>(socket), response });
        return;
    }
    if (response.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.delayMs, this, [guard, response] {
            if (guard)
                writeResponse(guard, response);
        });
        return;
    }
    writeResponse(socket, response);
}

void FakeBackOffice::releaseHeld()
{
    const auto held = std::exchange(m_held, {});
    for (const auto& [socket, response] : held) {
        if (socket)
            writeResponse(socket, response);
    }
}

void FakeBackOffice::writeResponse(QTcpSocket* socket, const FakeResponse& response)
{
    static const QHash<int, QByteArray> reasons { { 200, "OK" }, { 201, "Created" },
        { 204, "No Content" }, { 400, "Bad Request" }, { 401, "Unauthorized" },
        { 403, "Forbidden" }, { 404, "Not Found" }, { 409, "Conflict" },
        { 422, "Unprocessable Entity" }, { 500, "Internal Server Error" }, { 502, "Bad Gateway" },
        { 503, "Service Unavailable" } };
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasons.value(response.status, "Status") + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: "
        + QByteArray::number(response.announcedLength >= 0 ? response.announcedLength : response.body.size())
        + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    if (response.chunkBytes > 0) {
        socket->write(out);
        writeChunk(socket, response, 0);
        return;
    }
    out += response.cutAfter >= 0 ? response.body.left(response.cutAfter) : response.body;
    socket->write(out);
    socket->flush();
    if (response.cutAfter >= 0)
        socket->disconnectFromHost();
}

void FakeBackOffice::writeChunk(QTcpSocket* socket, const FakeResponse& response, qsizetype sent)
{
    const qsizetype end = response.silentAfter >= 0 ? std::min(response.silentAfter, response.body.size())
                                                    : response.body.size();
    const qsizetype size = std::min(response.chunkBytes, end - sent);
    socket->write(response.body.mid(sent, size));
    socket->flush();
    sent += size;
    if (sent >= end)
        return;
    QPointer<QTcpSocket> guard(socket);
    Clock::instance().schedule(response.chunkEveryMs, socket, [guard, response, sent] {
        if (guard)
            writeChunk(guard, response, sent);
    });
}
