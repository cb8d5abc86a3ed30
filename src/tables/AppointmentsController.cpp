/*
 * Loads the bookings from the selected day to three days later and gives them to QML as a flat
 * list, grouped by day and counted by status. Loads and date changes all run through
 * fetchAppointments, which lets one request run at a time and folds calls made meanwhile into a
 * single further load. Status changes go to the back office first and are then written into both
 * loaded copies. The groups and counts are derived from m_appointments, so a change to it has to
 * be carried into them before appointmentsChanged is emitted. Search results are kept apart from
 * the loaded days.
 */
#include "AppointmentsController.h"

#include "ApiService.h"
#include "BookingFormat.h"
#include "Clock.h"
#include "CustomersController.h"
#include "ServiceRegistry.h"

#include <QDebug>

const QString AppointmentsController::kLoadError
    = QStringLiteral("Could not load appointments. Tap to retry.");
const QStringList AppointmentsController::kStatusCodes = { QStringLiteral("confirmed"),
    QStringLiteral("waiting"), QStringLiteral("seated"), QStringLiteral("in_progress"),
    QStringLiteral("completed"), QStringLiteral("cancelled"), QStringLiteral("no_show") };

namespace {
// QML sees each booking as a map whose keys are those written by toJson.
QVariantList bookingsForQml(const QList<AppointmentModel>& bookings)
{
    QVariantList out;
    for (const AppointmentModel& b : bookings)
        out.append(b.toJson().toVariantMap());
    return out;
}
}

// No load starts here, and a null client is accepted because api() looks one up at each request.
AppointmentsController::AppointmentsController(ApiService* api, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_selectedDate(Clock::instance().now())
{
}

AppointmentsController& AppointmentsController::ensureRegistered()
{
    ServiceRegistry& r = ServiceRegistry::instance();
    if (auto* found = r.find<AppointmentsController>())
        return *found;
    return *r.put(new AppointmentsController,
        { .permanent = false, .qmlName = QStringLiteral("appointmentsController") });
}

// The client given to the constructor comes first, then the registered one, then a private one. A
// given client that has been destroyed reads as null in the QPointer and falls through to the
// next.
ApiService& AppointmentsController::api() const
{
    if (m_api)
        return *m_api;
    if (auto* api = ServiceRegistry::instance().find<ApiService>())
        return *api;
    // The client keeps no state; one for the process outlives any request.
    static ApiService* own = new ApiService;
    return *own;
}

QList<AppointmentModel> AppointmentsController::appointmentsOn(const QString& day) const
{
    for (const auto& [date, list] : m_byDate)
        if (date == day)
            return list;
    return {};
}

// Looks only through the loaded days, not the search results.
std::optional<AppointmentModel> AppointmentsController::find(qint64 id) const
{
    for (const AppointmentModel& b : m_appointments)
        if (b.id == id)
            return b;
    return std::nullopt;
}

void AppointmentsController::setLoading(bool loading)
{
    // Emits even when the value is unchanged. The error property shares this signal, so m_error
    // has to be set before this is called.
    m_loading = loading;
    emit loadingChanged();
}

QCoro::Task<> AppointmentsController::fetchAppointments()
{
    // Calls during a load only leave a mark, so any number of them leads to one more load when the
    // present one ends.
    if (m_loading) {
        m_reloadPending = true;
        co_return;
    }
    QPointer<AppointmentsController> self(this);
    m_error.clear();
    setLoading(true);
    const QString dateFrom = BookingFormat::dayText(m_selectedDate.date());
    // 259200 seconds are three days of 86400, so a start on the 10th asks up to the 13th.
    const QString dateTo = BookingFormat::dayText(m_selectedDate.addSecs(259200).date());
    auto request = api().fetchAppointments(dateFrom, dateTo);
    const ApiOutcome<QList<AppointmentModel>> answer = co_await std::move(request);
    if (!self)
        co_return;
    // changeDate may have run during the wait. The answer then belongs to the former day and is
    // discarded, and the load at the end fetches the new one.
    if (BookingFormat::dayText(m_selectedDate.date()) != dateFrom) {
        // The user moved to another day meanwhile.
        m_reloadPending = true;
    } else if (!answer) {
        m_error = kLoadError;
        qWarning().noquote() << QStringLiteral("AppointmentsController error: ") + answer.message;
    } else {
        const QList<AppointmentModel> bookings = *answer;
        // The guests are handed over and awaited before the bookings are published, so the
        // customers controller has had them by the time appointmentsChanged is emitted. Until then
        // the former list stays in place.
        if (auto* customers = ServiceRegistry::instance().find<CustomersController>()) {
            QList<BookingCustomer> guests;
            for (const AppointmentModel& b : bookings)
                if (b.customer)
                    guests << *b.customer;
            auto handOver = customers->addBookingCustomers(guests);
            co_await std::move(handOver);
            if (!self)
                co_return;
        }
        m_appointments = bookings;
        m_byDate.clear();
        // Days are kept in the order they first occur, and bookings within a day in the order of
        // the answer.
        for (const AppointmentModel& b : bookings) {
            auto it = std::find_if(m_byDate.begin(), m_byDate.end(),
                [&](const auto& entry) { return entry.first == b.reservedDate; });
            if (it == m_byDate.end())
                m_byDate.append({ b.reservedDate, { b } });
            else
                it->second.append(b);
        }
        rebuildCounts();
        emit appointmentsChanged();
    }
    // The flag must fall before the pending load starts; otherwise that call would only mark
    // itself pending again and return. The mark is cleared first so that the new load does not
    // repeat itself.
    setLoading(false);
    if (m_reloadPending) {
        m_reloadPending = false;
        fetchAppointments();
    }
}

// A status outside kStatusCodes counts in the total only: two confirmed bookings and one of an
// unknown status give total 3, confirmed 2 and 0 for the other codes.
void AppointmentsController::rebuildCounts()
{
    m_counts = { { QStringLiteral("total"), int(m_appointments.size()) } };
    for (const QString& code : kStatusCodes)
        m_counts.append({ code,
            int(std::count_if(m_appointments.cbegin(), m_appointments.cend(),
                [&](const AppointmentModel& b) { return b.status == code; })) });
}

QCoro::Task<> AppointmentsController::search(QString query)
{
    const QString trimmed = query.trimmed();
    QPointer<AppointmentsController> self(this);
    // Fewer than two characters after trimming clear the results without a request.
    if (trimmed.size() < 2) {
        m_results.clear();
        emit searchChanged();
        co_return;
    }
    m_searching = true;
    emit searchChanged();
    auto request = api().searchAppointments(trimmed);
    const ApiOutcome<QList<AppointmentModel>> answer = co_await std::move(request);
    if (!self)
        co_return;
    // A failed search looks the same as one without matches.
    m_results = answer ? *answer : QList<AppointmentModel>();
    m_searching = false;
    emit searchChanged();
}

QCoro::Task<bool> AppointmentsController::updateStatus(
    qint64 id, QString status, std::optional<QString> staffNotes)
{
    QPointer<AppointmentsController> self(this);
    auto request = api().updateAppointmentStatus(id, status, staffNotes);
    const bool accepted = co_await std::move(request);
    if (!self || !accepted)
        co_return accepted;
    // Looked up only after the wait, because a load may have replaced the list in the meantime.
    const auto at = std::find_if(m_appointments.begin(), m_appointments.end(),
        [id](const AppointmentModel& b) { return b.id == id; });
    if (at == m_appointments.end())
        co_return accepted; // changed on the back office only
    const AppointmentModel changed = at->copyWithStatus(status, staffNotes);
    *at = changed;
    // The day groups hold their own copies of the bookings, so the change has to be written there
    // as well.
    for (auto& [date, list] : m_byDate) {
        if (date != changed.reservedDate)
            continue;
        for (AppointmentModel& b : list)
            if (b.id == id) {
                b = changed;
                break;
            }
    }
    rebuildCounts();
    emit appointmentsChanged();
    co_return accepted;
}

void AppointmentsController::reload()
{
    fetchAppointments();
}

// The date is stored before the load because fetchAppointments reads it to form the request.
// During a running load this leads to a reload once that one ends.
void AppointmentsController::changeDate(const QDateTime& date)
{
    m_selectedDate = date;
    emit selectedDateChanged();
    fetchAppointments();
}

void AppointmentsController::stepDays(int days)
{
    // Negative days step back. Widening before the product matters: from 24856 days on, the
    // seconds no longer fit a 32-bit int.
    changeDate(m_selectedDate.addSecs(qint64(days) * 86400));
}

void AppointmentsController::goToday()
{
    changeDate(Clock::instance().now());
}

// Results of an earlier search are cleared, so the mode opens with an empty list.
void AppointmentsController::enterSearchMode()
{
    m_searchMode = true;
    m_results.clear();
    emit searchChanged();
}

void AppointmentsController::exitSearchMode()
{
    m_searchMode = false;
    m_results.clear();
    emit searchChanged();
}

QVariantList AppointmentsController::appointmentsForQml() const
{
    return bookingsForQml(m_appointments);
}

QVariantMap AppointmentsController::appointmentsByDateForQml() const
{
    // A QVariantMap sorts by key, so QML meets the days in key order, not in the order of byDate.
    QVariantMap out;
    for (const auto& [date, list] : m_byDate)
        out.insert(date, bookingsForQml(list));
    return out;
}

QVariantMap AppointmentsController::statusCountsForQml() const
{
    // Includes "total" beside the status codes; read by key, as the order of kStatusCodes is lost
    // in the map.
    QVariantMap out;
    for (const auto& [code, count] : m_counts)
        out.insert(code, count);
    return out;
}

QVariantList AppointmentsController::searchResultsForQml() const
{
    return bookingsForQml(m_results);
}
