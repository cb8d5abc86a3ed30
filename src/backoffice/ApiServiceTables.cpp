// Dining sections and tables, table merges and swaps, and bookings.

#include "ApiService.h"
#include "ApiServiceTag.h"

#include "AppointmentModel.h"
#include "JsonKinds.h"
#include "OrderCalls.h"
#include "StoreInfoManager.h"

#include <QDebug>

#include <algorithm>

using namespace OrderCalls;

namespace {
using ApiServiceTag::kTag;

// Reads a floor answer with the model's reader; any failure gives the
// user text, a missing "data" the read's own text.
template <class T, class Log>
DiningResult<T> floorRead(const HttpAnswer& answer, const QString& noData, const QString& refused,
    const QString& successText, Log&& log)
{
    DiningResult<T> result;
    // Only answers that arrived are judged by status; a failed exchange goes on to decode(), whose
    // error becomes the user text. A 404 for tables gives "Failed to load tables: 404" without its
    // body being read.
    if (!answer.failed() && !answer.statusIn({ 200, 201 })) {
        result.message = refused + QString::number(answer.status);
        return result;
    }
    const Decoded d = decode(answer);
    if (!d.object) {
        result.message = ApiService::_getUserFriendlyErrorMessage(d.error);
        return result;
    }
    // Checked ahead of the model's reader, so that a missing list gets its own wording and not a
    // general format error.
    if (JsonKinds::isNull(d.object->value(QLatin1String("data")))) {
        result.message = noData;
        return result;
    }
    QString error;
    // The reader is given the whole answer, not just "data".
    std::optional<T> read = T::fromJson(*d.object, &error);
    if (!read) {
        // The reader's text is wrapped as a format error so that it passes through the same
        // translation to user text as a decoding error.
        result.message = ApiService::_getUserFriendlyErrorMessage(RequestError::format(error));
        return result;
    }
    // The log callback has to run while the value is still here; two lines on it is moved into the
    // result.
    log(*read);
    result.success = true;
    result.data = std::move(read);
    result.message = successText;
    return result;
}

// Merge, unmerge and swap: the answer's "data" and "message" whatever the status.
DiningResult<QJsonValue> tableChange(const HttpAnswer& answer, const QString& successText)
{
    DiningResult<QJsonValue> result;
    const Decoded d = decode(answer);
    // Without an object this is a null value, so the test below can refer to it in either case.
    const QJsonValue message = d.object ? d.object->value(QLatin1String("message")) : QJsonValue();
    // A message may be a string or absent. Any other kind makes the whole answer unreadable: a 200
    // with "message": 5 comes back as a failure with a user text.
    if (!d.object || !(message.isString() || JsonKinds::isNull(message))) {
        const RequestError error
            = d.object ? RequestError::format(QStringLiteral("\"message\" is not a text")) : d.error;
        result.message = ApiService::_getUserFriendlyErrorMessage(error);
        return result;
    }
    // The status decides success only; data and message are filled in regardless. A 409 with the
    // message "Table busy" gives success = false together with that text.
    result.success = answer.statusIn({ 200, 201 });
    const QJsonValue data = d.object->value(QLatin1String("data"));
    if (!JsonKinds::isNull(data))
        result.data = data;
    // The answer's own text wins, even an empty one. The success text fills in only under 200 or
    // 201, so a refusal never carries it.
    if (message.isString())
        result.message = message.toString();
    else if (result.success)
        result.message = successText;
    return result;
}
}

// The section id goes into the path, and the result carries a text fit for the user on each
// outcome of floorRead().
QCoro::Task<DiningResult<TableResponse>> ApiService::getTableList(qint64 sectionId) const
{
    ApiRequest r = request("GET", QStringLiteral("/waiter/tables-by-section/") + segment(sectionId));
    r.tag = QStringLiteral("getTableList");
    qInfo().noquote() << kTag + QStringLiteral("Fetching tables of section %1").arg(sectionId);
    const HttpAnswer answer = co_await send(std::move(r));
    co_return floorRead<TableResponse>(answer, QStringLiteral("No tables data in response"),
        QStringLiteral("Failed to load tables: "), QStringLiteral("Successfully fetched tables"),
        [sectionId](const TableResponse& tables) {
            // The count serves the log line only; the tables are returned unfiltered.
            const auto occupied = std::count_if(tables.data.cbegin(), tables.data.cend(),
                [](const TableModel& t) { return t.isOccupied; });
            qInfo().noquote() << kTag
                    + QStringLiteral("Section %1: %2 tables, %3 occupied")
                          .arg(sectionId)
                          .arg(tables.data.size())
                          .arg(occupied);
        });
}

QCoro::Task<DiningResult<DiningSectionResponse>> ApiService::getDiningSections() const
{
    QString path = QStringLiteral("/waiter/dining-sections");
    const int branchId = StoreInfoManager::branchId();
    // The filter is written straight into the path, unlike the query lists used for bookings.
    // Branch 3 gives "/waiter/dining-sections?branch_id=3"; an id of 0 or less asks without a
    // branch.
    if (branchId > 0)
        path += QStringLiteral("?branch_id=%1").arg(branchId);
    ApiRequest r = request("GET", path);
    r.tag = QStringLiteral("getDiningSections");
    qInfo().noquote() << kTag + QStringLiteral("Fetching dining sections of branch %1").arg(branchId);
    const HttpAnswer answer = co_await send(std::move(r));
    // The callback runs only after the answer has been read in full, so the count is logged for
    // successful reads alone.
    co_return floorRead<DiningSectionResponse>(answer,
        QStringLiteral("No sections data in response"),
        QStringLiteral("Failed to load dining sections: "),
        QStringLiteral("Successfully fetched dining sections"),
        [branchId](const DiningSectionResponse& sections) {
            qInfo().noquote() << kTag
                    + QStringLiteral("Branch %1: %2 dining sections").arg(branchId).arg(sections.data.size());
        });
}

QCoro::Task<DiningResult<QJsonValue>> ApiService::mergeTables(
    qint64 primaryTableId, QList<qint64> secondaryTableIds) const
{
    // The ids are sent in the order given. An empty list, a duplicate or the primary table's own
    // id is not filtered out here, so the caller must pass a sensible selection.
    QJsonArray secondary;
    for (const qint64 id : secondaryTableIds)
        secondary.append(id);
    ApiRequest r = request("POST", QStringLiteral("/waiter/tables/merge"),
        QJsonObject { { QStringLiteral("primary_table_id"), primaryTableId },
            { QStringLiteral("secondary_table_ids"), secondary } });
    r.tag = QStringLiteral("mergeTables");
    const HttpAnswer answer = co_await send(std::move(r));
    co_return tableChange(answer, QStringLiteral("Tables merged"));
}

// Takes the id of the merge group, not of a table. It travels in the path and the POST has no
// body.
QCoro::Task<DiningResult<QJsonValue>> ApiService::unmergeTables(qint64 mergeGroupId) const
{
    ApiRequest r = request("POST", QStringLiteral("/waiter/tables/unmerge/") + segment(mergeGroupId));
    r.tag = QStringLiteral("unmergeTables");
    const HttpAnswer answer = co_await send(std::move(r));
    co_return tableChange(answer, QStringLiteral("Tables unmerged"));
}

// Both ids are sent as given, with no check that they differ.
QCoro::Task<DiningResult<QJsonValue>> ApiService::swapTables(qint64 tableAId, qint64 tableBId) const
{
    ApiRequest r = request("POST", QStringLiteral("/waiter/tables/swap"),
        QJsonObject { { QStringLiteral("table_a_id"), tableAId },
            { QStringLiteral("table_b_id"), tableBId } });
    r.tag = QStringLiteral("swapTables");
    const HttpAnswer answer = co_await send(std::move(r));
    co_return tableChange(answer, QStringLiteral("Tables swapped"));
}

// Shared by the list and search calls, so both treat failures alike. name only labels the log
// lines and has no effect on the outcome.
ApiOutcome<QList<AppointmentModel>> ApiService::_bookingsResponse(
    const HttpAnswer& answer, const QString& name)
{
    using Outcome = ApiOutcome<QList<AppointmentModel>>;
    Outcome outcome;
    // Each step is reached only if the one before it passed: the exchange, the status, then the
    // body. The status is kept in the failure, so a 403 gives "HTTP 403" along with the number
    // 403.
    if (answer.failed())
        outcome = Outcome::failure(*answer.error);
    else if (answer.status != 200)
        outcome = Outcome::failure(QStringLiteral("HTTP %1").arg(answer.status), answer.status);
    else {
        const Decoded d = decode(answer);
        QList<AppointmentModel> rows;
        QString error;
        // A null "data" is accepted and ends as a success with no rows, because toArray() then
        // gives an empty array. An object or a string there is an error that names the kind found.
        const QJsonValue data = d.object ? d.object->value(QLatin1String("data")) : QJsonValue();
        if (!d.object)
            error = d.error.text;
        else if (!JsonKinds::isNull(data) && !data.isArray())
            error = JsonKindError(
                QStringLiteral("data"), QStringLiteral("a list"), JsonKinds::kindName(data))
                        .text();
        else
            rows = JsonKinds::readableEntries(data.toArray(), QStringLiteral("data"),
                kTag + QLatin1Char('[') + name + QLatin1Char(']'), [](const QJsonObject& row) {
                    // Declared inside the callback, so one row's reason cannot carry over to the
                    // next.
                    QString why;
                    return JsonKinds::refusedUnless(AppointmentModel::fromJson(row, &why), why);
                });
        // An empty error text is what marks success, so each failing branch above must set a text
        // that is not empty. The 200 is fixed because no other status reaches this point.
        outcome = error.isEmpty() ? Outcome::success(rows) : Outcome::failure(error, 200);
    }
    if (!outcome)
        qWarning().noquote() << name + QStringLiteral(" error: ") + outcome.message;
    return outcome;
}

// Both dates go out as the strings given; their format and order are not checked here.
QCoro::Task<ApiOutcome<QList<AppointmentModel>>> ApiService::fetchAppointments(
    QString dateFrom, QString dateTo) const
{
    ApiRequest r = request("GET", QStringLiteral("/admin/appointments"));
    r.query = { { QStringLiteral("date_from"), dateFrom }, { QStringLiteral("date_to"), dateTo } };
    r.tag = QStringLiteral("fetchAppointments");
    const HttpAnswer answer = co_await send(std::move(r));
    co_return _bookingsResponse(answer, QStringLiteral("fetchAppointments"));
}

QCoro::Task<ApiOutcome<QList<AppointmentModel>>> ApiService::searchAppointments(
    QString searchText) const
{
    ApiRequest r = request("GET", QStringLiteral("/admin/appointments/search"));
    // The text travels as a query item and not as part of the path. An empty search is still sent,
    // as an empty q.
    r.query = { { QStringLiteral("q"), searchText } };
    r.tag = QStringLiteral("searchAppointments");
    const HttpAnswer answer = co_await send(std::move(r));
    co_return _bookingsResponse(answer, QStringLiteral("searchAppointments"));
}

// The caller gets a plain yes or no. Only a 200 counts as yes, so a 204 gives false as well.
QCoro::Task<bool> ApiService::updateAppointmentStatus(
    qint64 appointmentId, QString status, std::optional<QString> staffNotes) const
{
    QJsonObject body { { QStringLiteral("status"), status } };
    // Absent notes leave the key out of the body, while an empty string is sent and so differs
    // from saying nothing.
    if (staffNotes)
        body.insert(QStringLiteral("staff_notes"), *staffNotes);
    ApiRequest r = request(
        "PATCH", QStringLiteral("/admin/appointments/") + segment(appointmentId) + "/status", body);
    // QJsonObject keeps its keys sorted, which would put staff_notes before status; this list
    // names status first. It also names staff_notes when the body has none.
    r.bodyKeyOrder = { QStringLiteral("status"), QStringLiteral("staff_notes") };
    r.headerChanges.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    r.tag = QStringLiteral("updateAppointmentStatus");
    const HttpAnswer answer = co_await send(std::move(r));
    // Only a failed exchange is logged here. A refusal by status returns false without a line from
    // this method.
    if (answer.failed())
        qWarning().noquote() << QStringLiteral("updateAppointmentStatus error: ")
                + answer.error->text;
    co_return !answer.failed() && answer.status == 200;
}
