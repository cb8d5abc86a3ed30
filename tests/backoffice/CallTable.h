#pragma once

// One row per operation of a family: the request it sent and the result it
// gave, each as comparable text.

#include "BackOfficeTestKit.h"

#include <QJsonDocument>

#include <functional>

inline QString jsonText(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// ------------------------------------------------------------ results as text

inline QString shown(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

inline QString shown(const ApiResponse& r)
{
    QString text = QStringLiteral("%1|%2").arg(r.success ? "ok" : "fail", r.message);
    if (r.data)
        text += QLatin1Char('|') + jsonText(*r.data);
    if (r.fileBytes)
        text += QStringLiteral("|bytes:") + QString::fromLatin1(r.fileBytes->toHex());
    if (r.isConnectivityError)
        text += QStringLiteral("|connectivity");
    return text;
}

inline QString shown(const QVariantMap& map)
{
    return jsonText(QJsonObject::fromVariantMap(map));
}

inline QString shown(const std::optional<QVariantMap>& map)
{
    return map ? shown(*map) : QStringLiteral("none");
}

inline QString shown(const QStringList& texts)
{
    return jsonText(QJsonArray::fromStringList(texts));
}

inline QString shown(const QList<QJsonObject>& rows)
{
    QJsonArray list;
    for (const QJsonObject& row : rows)
        list.append(row);
    return jsonText(list);
}

inline QString shown(const CustomerAddressListResponse& response)
{
    QJsonArray list;
    for (const CustomerAddress& a : response.data)
        list.append(a.toJson());
    return jsonText(list);
}

inline QString shown(ConsentSend outcome)
{
    switch (outcome) {
    case ConsentSend::done:
        return QStringLiteral("done");
    case ConsentSend::retry:
        return QStringLiteral("retry");
    case ConsentSend::dropped:
        return QStringLiteral("dropped");
    }
    return {};
}

inline QString shown(const std::optional<MarketingConsentConfig>& config)
{
    if (!config)
        return QStringLiteral("none");
    if (!config->enabled)
        return QStringLiteral("disabled|%1|%2").arg(config->business).arg(config->sentences.size());
    QJsonObject sentences;
    for (auto it = config->sentences.begin(); it != config->sentences.end(); ++it)
        sentences.insert(it.key(), it.value());
    return QStringLiteral("enabled|%1|").arg(config->business) + jsonText(sentences);
}

inline QString shown(const std::optional<QByteArray>& bytes)
{
    return bytes ? QStringLiteral("bytes:") + QString::fromLatin1(bytes->toHex())
                 : QStringLiteral("none");
}

template <class T> QString dataText(const T& value)
{
    if constexpr (std::is_same_v<T, QJsonValue>)
        return jsonText(value);
    else if constexpr (std::is_same_v<T, TableResponse>) {
        QStringList ids;
        for (const TableModel& t : value.data)
            ids << QString::number(t.id);
        return QStringLiteral("tables[%1]").arg(ids.join(QLatin1Char(',')));
    } else {
        QStringList ids;
        for (const DiningSection& s : value.data)
            ids << QString::number(s.id);
        return QStringLiteral("sections[%1]").arg(ids.join(QLatin1Char(',')));
    }
}

template <class T> QString shown(const DiningResult<T>& r)
{
    return QStringLiteral("%1|%2|%3")
        .arg(r.success ? "ok" : "fail", r.message.value_or(QStringLiteral("null")),
            r.data ? dataText(*r.data) : QStringLiteral("null"));
}

inline QString shown(const ApiOutcome<QJsonObject>& outcome)
{
    return outcome ? QStringLiteral("ok|") + jsonText(*outcome)
                   : QStringLiteral("fail|%1").arg(outcome.message);
}

inline QString shown(const ApiOutcome<QList<AppointmentModel>>& outcome)
{
    if (!outcome)
        return QStringLiteral("fail|%1").arg(outcome.message);
    QStringList rows;
    for (const AppointmentModel& a : *outcome)
        rows << QStringLiteral("%1:%2:%3").arg(a.id).arg(a.status, a.customerName);
    return QStringLiteral("ok|") + rows.join(QLatin1Char(','));
}

// An operation's task turned into its result's text.
template <class T> QCoro::Task<QString> showTask(QCoro::Task<T> task)
{
    const T result = co_await std::move(task);
    co_return shown(result);
}

// An operation run with fixed arguments.
using Call = std::function<QCoro::Task<QString>(ApiService&)>;

// ------------------------------------------------------------ the table

inline void callColumns()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("request"); // "METHOD /path?decoded query"
    QTest::addColumn<QString>("auth"); // the Authorization header, "-" when absent
    QTest::addColumn<QByteArray>("body"); // as sent, empty for none
    QTest::addColumn<QString>("result");
}

inline QString requestLine(const RecordedRequest& r)
{
    QString line = QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
    if (!r.query.isEmpty())
        line += QLatin1Char('?') + r.query.toString(QUrl::FullyDecoded);
    return line;
}

inline QString authOf(const RecordedRequest& r)
{
    return r.hasHeader("Authorization") ? QString::fromUtf8(r.header("Authorization"))
                                        : QStringLiteral("-");
}

// Runs the row's operation against the fake, which gives the row's answer
// to every request, and checks the one request and the result.
inline void checkCall(FakeBackOffice& fake, ApiService& api, const QHash<QString, Call>& calls)
{
    QFETCH(QString, op);
    QFETCH(FakeResponse, answer);
    QVERIFY2(calls.contains(op), qPrintable(op));
    fake.setFallback([answer](const RecordedRequest&) { return answer; });
    const QString result = QCoro::waitFor(calls.value(op)(api));
    QTEST(result, "result");
    const auto requests = fake.requests();
    QCOMPARE(requests.size(), 1);
    QTEST(requestLine(requests.first()), "request");
    QTEST(authOf(requests.first()), "auth");
    QTEST(requests.first().body, "body");
}

// The operation never answered: the result once its time limit has passed
// on the clock, and not a millisecond before.
inline void checkTimeLimit(FakeBackOffice& fake, ApiService& api, ManualClock& clock,
    const Call& call, qint64 limitMs, const QString& expected)
{
    FakeResponse silent;
    silent.neverAnswer = true;
    fake.setFallback([silent](const RecordedRequest&) { return silent; });
    auto task = call(api);
    QTRY_COMPARE(fake.requests().size(), 1);
    clock.advance(limitMs - 1);
    QVERIFY(!task.isReady());
    clock.advance(1);
    QCOMPARE(QCoro::waitFor(std::move(task)), expected);
}

inline FakeResponse html(int status)
{
    return raw(status, "<html><body>Bad gateway</body></html>", "text/html");
}

// What every family test starts afresh: the fake back office, a client and
// a clock the test moves.
struct CallRig {
    BackOfficeRig rig;
    ApiService api;
    std::unique_ptr<ManualClock> clock;

    FakeBackOffice& fake() { return *rig.fake; }
    bool startRig()
    {
        if (!rig.start(QStringLiteral("k")))
            return false;
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 1), QTime(10, 5)));
        Clock::setInstance(clock.get());
        return true;
    }
    void stopRig()
    {
        rig.stop();
        clock.reset();
    }
};
