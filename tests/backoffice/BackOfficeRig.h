#pragma once

#include "ApiService.h"
#include "Clock.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "SignedOutTerminal.h"

#include <memory>

// A signed-out terminal whose client talks to a fake back office on
// loopback; a test starts one afresh and stops it when done.
struct BackOfficeRig {
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;
    QString apiKey;

    bool start(const QString& key)
    {
        apiKey = key;
        terminal = std::make_unique<SignedOutTerminal>();
        fake = std::make_unique<FakeBackOffice>();
        if (!fake->listen())
            return false;
        useBase(fake->apiBase());
        return true;
    }
    // Also gives the process back its system clock.
    void stop()
    {
        Clock::setInstance(nullptr);
        fake.reset();
        terminal.reset();
    }
    void useBase(const QString& base) const
    {
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=%2\n").arg(base, apiKey));
    }
    // The fake stops listening and keeps its port, so the client stays
    // aimed at a port where nothing listens (and no other process can).
    void closePort() { fake->refuse(); }
};

inline FakeResponse raw(
    int status, const QByteArray& body, const QByteArray& type = "application/json")
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

// The JSON reader's own error text for a body it cannot read as a map.
inline QString readerError(const QByteArray& body)
{
    HttpAnswer answer;
    answer.body = body;
    RequestError error;
    answer.jsonObject(&error);
    return error.text;
}

using HeaderList = QList<QPair<QString, QString>>;

// The request frame's own headers as a request sent them, in their order.
inline HeaderList frameHeaders(const RecordedRequest& r)
{
    static const QList<QByteArray> frame { "content-type", "accept", "x-api-key", "x-tenant",
        "authorization", "x-branch-id" };
    HeaderList out;
    for (const auto& [name, value] : r.headers)
        if (frame.contains(name.toLower()))
            out.append({ QString::fromLatin1(name), QString::fromUtf8(value) });
    return out;
}
