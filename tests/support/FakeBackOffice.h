#pragma once

#include "PortReservation.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrlQuery>

#include <functional>

class QTcpServer;
class QTcpSocket;

// One request as the fake back office received it.
struct RecordedRequest {
    QByteArray method;
    QString path; // without the API prefix and query
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
    QByteArray body;
    QMap<QString, QString> pathParams; // "{id}" segments of the pattern that matched

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray& name) const;
    QList<QByteArray> headerNames() const;
    QJsonObject json() const;
    // multipart/form-data parts by field name (file parts give their content)
    QMap<QString, QByteArray> multipartFields() const;
    QMap<QString, QString> multipartFileNames() const;
};

// What the fake answers to one request.
struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0; // answer after this long
    bool dropConnection = false; // handle the request, then close without answering
    bool neverAnswer = false; // keep the connection open and silent
    bool held = false; // answered when the test calls releaseHeld()
    qsizetype cutAfter = -1; // send this many body bytes under the full length, then close
    // A transfer in pieces, on the process Clock: the head and chunkBytes of
    // the body at once, then chunkBytes more each chunkEveryMs; sending stops
    // (the connection kept open and silent) after silentAfter body bytes.
    qsizetype chunkBytes = 0;
    qint64 chunkEveryMs = 0;
    qsizetype silentAfter = -1;
    qsizetype announcedLength = -1; // the Content-Length sent, when not the body's

    // The body bytes sent once the Clock took that many chunkEveryMs steps
    // (the first piece goes at once): what a test waits to reach the client
    // before it moves the Clock on.
    qsizetype bodySentBy(int steps) const;

    static FakeResponse json(const QJsonObject& object, int status = 200);
    static FakeResponse envelope(
        const QJsonValue& data, const QString& message = QStringLiteral("OK"));
    static FakeResponse failure(int status, const QString& message);
};
Q_DECLARE_METATYPE(FakeResponse)

// An in-process HTTP/1.1 server on loopback standing in for the back office:
// scripted answers per method and path, and a record of every request.
class FakeBackOffice : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;

    explicit FakeBackOffice(QObject* parent = nullptr);
    ~FakeBackOffice() override;

    bool listen(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
    // Down: stops listening and drops every open connection, so the port
    // refuses connects (held, so no test process beside this one takes it).
    void refuse();
    // Up again on the same port after refuse(); false when it could not.
    bool resume();
    quint16 port() const;
    QString baseUrl() const; // http://127.0.0.1:<port>
    QString apiBase() const; // baseUrl + the API prefix ("/api")

    // Requests whose path starts with the prefix are matched without it.
    void setApiPrefix(const QString& prefix) { m_prefix = prefix; }

    // A path may hold "{name}" segments ("/pos/orders/{id}/add-items"): each
    // matches one segment, given to the handler in pathParams. Exact paths
    // win over patterns; patterns are tried in the order registered.
    void on(const QByteArray& method, const QString& path, const FakeResponse& response);
    void on(const QByteArray& method, const QString& path, Handler handler);
    void setFallback(Handler handler) { m_fallback = std::move(handler); }

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString& path) const;
    void clearRequests() { m_requests.clear(); }
    // Sends the answers marked held, in the order their requests came.
    void releaseHeld();
    // From now on the route's answers, as its handler makes them, are held
    // until releaseHeld(): a test lets them go once it watches for what they
    // bring. on() for the route again ends it.
    void holdAnswersTo(const QByteArray& method, const QString& path);
    int openConnections() const;

signals:
    void requestReceived(const RecordedRequest& request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    bool tryParse(QTcpSocket* socket, QByteArray& buffer);
    void handle(QTcpSocket* socket, RecordedRequest request);
    static void writeResponse(QTcpSocket* socket, const FakeResponse& response);
    static void writeChunk(QTcpSocket* socket, const FakeResponse& response, qsizetype sent);

    QTcpServer* m_server;
    QHostAddress m_address;
    quint16 m_port = 0;
    PortReservation m_reserved;
    QString m_prefix = QStringLiteral("/api");
    struct Pattern {
        QString method;
        QStringList segments; // "{name}" or the literal segment
        Handler handler;
    };
    Handler handlerFor(RecordedRequest& request) const;

    QHash<QString, Handler> m_handlers; // "METHOD path"
    QList<Pattern> m_patterns;
    Handler m_fallback;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPair<QPointer<QTcpSocket>, FakeResponse>> m_held;
};
