/*
 * Turns the bookings held by AppointmentsController into ready-made strings, colours and maps that
 * QML can bind to, and turns presses and button indexes back into calls on that controller. When
 * the bookings or the date change, the block list is rebuilt first and then changed() is emitted,
 * so the view reads matching data. Presses are tested against the same block list. The detail
 * sheet and the no-show prompt each hold their own copy of a booking, so a reload cannot alter
 * them while open. Status changes run as coroutines that check a QPointer after waiting, before
 * they touch members again.
 */
#include "AppointmentsScreenController.h"

#include "AppConfig.h"
#include "AppointmentsController.h"
#include "AsyncWait.h"
#include "BookingFormat.h"
#include "TC.h"

#include <QColor>
#include <QDebug>
#include <QLineF>

#include <cmath>
#include <memory>

namespace {
// Gives alpha first, the form QML reads as a colour: 0xFF43A047 becomes "#ff43a047".
QString bookingArgb(quint32 argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// The colour at an opacity: its alpha byte 255 times the opacity, rounded.
QString bookingArgbAt(quint32 argb, double opacity)
{
    QColor c = QColor::fromRgba(argb);
    // The opacity replaces the alpha already in argb. For 0.12, 255 * 0.12 = 30.6 rounds to 31, so
    // the string starts with "#1f".
    c.setAlpha(int(std::lround(255 * opacity)));
    return c.name(QColor::HexArgb);
}

// With a start of "14:00" and an end of "15:30" this gives "2:00 PM – 3:30 PM"; without an end
// time only the start is shown.
QString bookingTimeSpan(const AppointmentModel& b)
{
    QString text = BookingFormat::fmtTime(b.reservedTime);
    if (b.endTime)
        text += QStringLiteral(" \u2013 ") + BookingFormat::fmtTime(b.endTime);
    return text;
}

QStringList bookingServiceNames(const AppointmentModel& b)
{
    QStringList names;
    for (const AppointmentService& s : b.services)
        names << s.name;
    return names;
}

QVariantMap bookingRow(const QString& icon, const QString& text, quint32 color = 0)
{
    // A colour of 0 stands for "none given" and goes out as an empty string, so the view can tell
    // it from a real colour.
    return { { QStringLiteral("icon"), icon }, { QStringLiteral("text"), text },
        { QStringLiteral("color"), color ? bookingArgb(color) : QString() } };
}
}

AppointmentsScreenController::AppointmentsScreenController(
    AppointmentsController& bookings, Peers peers, QObject* parent)
    : QObject(parent)
    , m_bookings(bookings)
    , m_peers(std::move(peers))
{
    // The rebuild has to come before the signal, because bindings read blocks() again as soon as
    // changed() is emitted.
    const auto refreshAll = [this] {
        rebuildBlocks();
        emit changed();
    };
    connect(&m_bookings, &AppointmentsController::appointmentsChanged, this, refreshAll);
    connect(&m_bookings, &AppointmentsController::selectedDateChanged, this, refreshAll);
    // Loading and search changes do not move blocks, so these two only notify.
    connect(&m_bookings, &AppointmentsController::loadingChanged, this, &AppointmentsScreenController::changed);
    connect(&m_bookings, &AppointmentsController::searchChanged, this, &AppointmentsScreenController::changed);
}

AppointmentsScreenController::~AppointmentsScreenController()
{
    Clock::instance().cancel(m_searchTimer);
}

QString AppointmentsScreenController::title() const
{
    return m_peers.salon ? QStringLiteral("Appointments") : QStringLiteral("Reservations");
}

QString AppointmentsScreenController::body() const
{
    // Loading is tested first, so an error left from an earlier load stays hidden while a new load
    // runs.
    if (m_bookings.isLoading())
        return QStringLiteral("loading");
    return m_bookings.error().isEmpty() ? QStringLiteral("calendar") : QStringLiteral("error");
}

QString AppointmentsScreenController::error() const
{
    return m_bookings.error();
}

bool AppointmentsScreenController::isLoading() const
{
    return m_bookings.isLoading();
}

QString AppointmentsScreenController::rangeLabel() const
{
    return BookingFormat::dateRangeLabel(m_bookings.selectedDate().date());
}

bool AppointmentsScreenController::showToday() const
{
    // Compares calendar dates only; the time of day in selectedDate() does not matter.
    return m_bookings.selectedDate().date() != Clock::instance().now().date();
}

QVariantList AppointmentsScreenController::chips() const
{
    // Status codes that are absent from the counts read as 0 through value(), so the chips below
    // need no presence checks.
    QHash<QString, int> counts;
    for (const auto& [code, count] : m_bookings.statusCounts())
        counts.insert(code, count);
    QVariantList out;
    if (counts.value(QStringLiteral("total")) <= 0)
        return out;
    // Adds nothing for a count of zero. The word carries its own leading space, and colourOf is a
    // status code used only to look up the colour.
    const auto chip = [&](int count, const QString& word, const QString& colourOf) {
        if (count > 0)
            out.append(QVariantMap { { QStringLiteral("text"), QString::number(count) + word },
                { QStringLiteral("color"), bookingArgb(BookingFormat::statusColor(colourOf, TC::isDark())) },
                { QStringLiteral("tint"), bookingArgbAt(BookingFormat::statusColor(colourOf, TC::isDark()), 0.12) } });
    };
    chip(counts.value(QStringLiteral("confirmed")), QStringLiteral(" confirmed"), QStringLiteral("confirmed"));
    chip(counts.value(QStringLiteral("waiting")), QStringLiteral(" waiting"), QStringLiteral("waiting"));
    // Seated guests and running appointments share one chip: 2 seated and 1 in progress read "3
    // active". Both statuses have the same colour, so either code would do for the lookup.
    chip(counts.value(QStringLiteral("seated")) + counts.value(QStringLiteral("in_progress")),
        QStringLiteral(" active"), QStringLiteral("seated"));
    chip(counts.value(QStringLiteral("completed")), QStringLiteral(" done"), QStringLiteral("completed"));
    return out;
}

QVariantList AppointmentsScreenController::dayHeaders() const
{
    QVariantList out;
    const QDate today = Clock::instance().now().date();
    for (int d = 0; d < 4; ++d) {
        // rebuildBlocks() steps the days in the same way, which keeps header d above the blocks of
        // column d. Change both together.
        const QDate day = m_bookings.selectedDate().addSecs(qint64(d) * 86400).date();
        out.append(QVariantMap {
            { QStringLiteral("label"), BookingFormat::weekday(day) + QLatin1Char(' ') + QString::number(day.day()) },
            { QStringLiteral("today"), day == today } });
    }
    return out;
}

QStringList AppointmentsScreenController::hourLabels() const
{
    QStringList out;
    // Sixteen labels, from 7 (7 AM) to 22 (10 PM).
    for (int i = 0; i < 16; ++i)
        out << BookingFormat::hourLabel(7 + i);
    return out;
}

void AppointmentsScreenController::setDayWidth(double width)
{
    // qFuzzyCompare works on relative difference and is of no use when one side is 0, which is the
    // width at the start; adding 1 to both sides avoids that. An unchanged width returns here,
    // sparing a rebuild and a needless signal.
    if (qFuzzyCompare(width + 1, m_dayWidth + 1))
        return;
    m_dayWidth = width;
    rebuildBlocks();
    emit changed();
}

void AppointmentsScreenController::rebuildBlocks()
{
    // Cleared before the width test, so a width of zero leaves no blocks with stale positions.
    m_blocks.clear();
    if (m_dayWidth <= 0)
        return;
    for (int d = 0; d < 4; ++d) {
        const QString day = BookingFormat::dayText(m_bookings.selectedDate().addSecs(qint64(d) * 86400).date());
        const QList<AppointmentModel> bookings = m_bookings.appointmentsOn(day);
        // placed.index points into this same bookings list, so the list must stay alive and in the
        // same order until the loop ends.
        for (const BookingLayout::Placed& placed : BookingLayout::layout(bookings)) {
            const AppointmentModel& b = bookings[placed.index];
            // A booking without a rectangle gets no block, and so cannot be clicked in the grid
            // either.
            const auto rect = BookingLayout::blockRect(b, placed, d, m_dayWidth);
            if (!rect)
                continue;
            const double h = rect->height();
            const quint32 color = BookingFormat::statusColor(b.status, TC::isDark());
            // Guest count for table bookings only. At 150 wide or more it reads "+4 Guests" or "+1
            // Guest"; narrower blocks show just "+4".
            QString pill;
            if (!b.isAppointment() && b.guestCount > 0)
                pill = rect->width() >= 150
                    ? QStringLiteral("+%1 Guest%2").arg(b.guestCount).arg(b.guestCount == 1 ? "" : "s")
                    : QStringLiteral("+%1").arg(b.guestCount);
            QString extra;
            // A named stylist takes the line; the service names fill it only when there is none.
            if (h > 68 && b.isAppointment())
                extra = b.stylist ? b.stylist->name : bookingServiceNames(b).join(QStringLiteral(", "));
            // Text is added as the height allows: bold name from 40, time line above 50, extra
            // line above 68. A block 60 high has a bold name and a time but no extra line.
            // openBookingAt() reads id, x, y, width and height back from this map, so those keys
            // must stay in step with it.
            m_blocks.append(QVariantMap { { QStringLiteral("id"), b.id }, { QStringLiteral("x"), rect->x() },
                { QStringLiteral("y"), rect->y() }, { QStringLiteral("width"), rect->width() },
                { QStringLiteral("height"), h }, { QStringLiteral("name"), b.customerName },
                { QStringLiteral("bold"), h >= 40 }, { QStringLiteral("pill"), pill },
                { QStringLiteral("timeLine"), h > 50 ? bookingTimeSpan(b) : QString() },
                { QStringLiteral("extraLine"), extra },
                { QStringLiteral("color"), bookingArgb(color) },
                { QStringLiteral("background"), bookingArgbAt(color, b.isCancelled() ? 0.07 : 0.13) },
                { QStringLiteral("bar"), b.isCancelled() ? bookingArgbAt(color, 0.3) : bookingArgb(color) },
                { QStringLiteral("pillTint"), bookingArgbAt(color, 0.16) },
                { QStringLiteral("timeColor"), bookingArgbAt(color, 0.8) },
                { QStringLiteral("extraColor"), bookingArgbAt(color, 0.7) } });
        }
    }
}

bool AppointmentsScreenController::searchMode() const
{
    return m_bookings.isSearchMode();
}

bool AppointmentsScreenController::showSearchPanel() const
{
    // Counts characters after trimming, so " a " is too short to open the panel. noShow() uses the
    // same minimum of two.
    return m_bookings.isSearchMode() && m_searchQuery.trimmed().size() >= 2;
}

bool AppointmentsScreenController::searching() const
{
    return m_bookings.isSearching();
}

QVariantList AppointmentsScreenController::searchRows() const
{
    QVariantList out;
    for (const AppointmentModel& b : m_bookings.searchResults()) {
        // Stays empty for a booking without a date, even if it has a time.
        QString when;
        if (!b.reservedDate.isEmpty())
            when = BookingFormat::formatDateShort(b.reservedDate) + QStringLiteral("  ")
                + BookingFormat::fmtTime(b.reservedTime);
        // canNoShow is true for the same two statuses in which actionsFor() offers "No Show".
        out.append(QVariantMap { { QStringLiteral("id"), b.id }, { QStringLiteral("name"), b.customerName },
            { QStringLiteral("statusLabel"), BookingFormat::statusLabel(b.status) },
            { QStringLiteral("color"), bookingArgb(BookingFormat::statusColor(b.status, TC::isDark())) },
            { QStringLiteral("tint"), bookingArgbAt(BookingFormat::statusColor(b.status, TC::isDark()), 0.12) },
            { QStringLiteral("phone"), b.customerPhone }, { QStringLiteral("when"), when },
            { QStringLiteral("code"), b.confirmationCode },
            { QStringLiteral("canNoShow"),
                b.status == QLatin1String("confirmed") || b.status == QLatin1String("waiting") } });
    }
    return out;
}

// The order of the returned list is a contract: sheet() shows the buttons in this order and
// runSheetAction() picks the action by its index.
QList<AppointmentsScreenController::SheetAction> AppointmentsScreenController::actionsFor(
    const AppointmentModel& b)
{
    const SheetAction complete { QStringLiteral("Complete"), QStringLiteral("completed"), 0xFF43A047 };
    const SheetAction cancel { QStringLiteral("Cancel"), QStringLiteral("cancelled"), 0xFFE53935 };
    if (b.status == QLatin1String("confirmed") || b.status == QLatin1String("waiting")) {
        // An appointment starts and goes on to the cart, while a table booking is seated and goes
        // on to the tables. The two flags at the end make runSheetAction() open the floor
        // afterwards.
        const SheetAction first = b.isAppointment()
            ? SheetAction { QStringLiteral("Start & Open in POS"), QStringLiteral("in_progress"), 0xFF8E24AA, true, false }
            : SheetAction { QStringLiteral("Seat"), QStringLiteral("seated"), 0xFF8E24AA, false, true };
        return { first, complete, cancel,
            SheetAction { QStringLiteral("No Show"), QStringLiteral("no_show"), 0xFF9E9E9E } };
    }
    if (b.status == QLatin1String("seated") || b.status == QLatin1String("in_progress"))
        return { complete, cancel };
    // Completed, cancelled, no-show and unknown statuses offer no buttons.
    return {};
}

QVariantList AppointmentsScreenController::detailRows(const AppointmentModel& b)
{
    QVariantList rows;
    rows << bookingRow(QStringLiteral("\U0001F4DE"), b.customerPhone);
    // Tests the formatted text because fmtTime() returns an empty string for both a missing and an
    // empty time.
    if (!BookingFormat::fmtTime(b.reservedTime).isEmpty())
        rows << bookingRow(QStringLiteral("\U0001F552"), bookingTimeSpan(b));
    if (!b.isAppointment()) {
        // value_or() folds a missing name and an empty one into one test, so the dereference below
        // is reached only with a value present.
        if (!b.diningTableName.value_or(QString()).isEmpty())
            rows << bookingRow(QStringLiteral("\U0001FA91"), QStringLiteral("Table ") + *b.diningTableName);
        if (b.guestCount > 0)
            rows << bookingRow(QStringLiteral("\U0001F465"),
                QStringLiteral("%1 guest%2").arg(b.guestCount).arg(b.guestCount == 1 ? "" : "s"));
    } else {
        // Unlike the block's extra line, the sheet lists both the stylist and the services.
        if (b.stylist)
            rows << bookingRow(QStringLiteral("\u2702"), b.stylist->name);
        if (!b.services.isEmpty())
            rows << bookingRow(QStringLiteral("\u2728"), bookingServiceNames(b).join(QStringLiteral(", ")));
    }
    // Codes such as "birthday_party" are shown as "birthday party". replace() edits in place, so
    // it works on a copy of the const booking's text.
    if (!b.occasion.value_or(QString()).isEmpty())
        rows << bookingRow(QStringLiteral("\U0001F389"), QString(*b.occasion).replace(QLatin1Char('_'), QLatin1Char(' ')));
    // The amount is rounded to whole units, so 499.5 reads as 500. The currency symbol also serves
    // as the row's icon.
    if (b.advancePaid > 0)
        rows << bookingRow(AppConfig::currencySymbol(),
            AppConfig::currencySymbol() + QStringLiteral("%1 advance paid").arg(std::llround(b.advancePaid)),
            0xFF43A047);
    if (!b.staffNotes.value_or(QString()).isEmpty())
        rows << bookingRow(QStringLiteral("\U0001F4DD"), *b.staffNotes, 0xFF616161);
    return rows;
}

QVariantMap AppointmentsScreenController::sheet() const
{
    if (!m_sheetBooking)
        return {};
    const AppointmentModel& b = *m_sheetBooking;
    // Only label and colour go to the view; the status and the follow-up flags stay here and are
    // found again by index.
    QVariantList actions;
    for (const SheetAction& a : actionsFor(b))
        actions.append(QVariantMap { { QStringLiteral("label"), a.label },
            { QStringLiteral("color"), bookingArgb(a.color) } });
    return { { QStringLiteral("id"), b.id }, { QStringLiteral("name"), b.customerName },
        { QStringLiteral("statusLabel"), BookingFormat::statusLabel(b.status) },
        { QStringLiteral("color"), bookingArgb(BookingFormat::statusColor(b.status, TC::isDark())) },
        { QStringLiteral("tint"), bookingArgbAt(BookingFormat::statusColor(b.status, TC::isDark()), 0.12) },
        { QStringLiteral("code"), b.confirmationCode }, { QStringLiteral("actions"), actions },
        { QStringLiteral("rows"), detailRows(b) } };
}

QVariantMap AppointmentsScreenController::noShowPrompt() const
{
    if (!m_noShowBooking)
        return {};
    return { { QStringLiteral("name"), m_noShowBooking->customerName },
        { QStringLiteral("code"), m_noShowBooking->confirmationCode } };
}

QString AppointmentsScreenController::noShowText() const
{
    if (!m_noShowBooking)
        return {};
    // Both inserted values are escaped because the text carries markup; a "<" in a name would
    // otherwise be read as a tag.
    return QStringLiteral("Mark <b>") + m_noShowBooking->customerName.toHtmlEscaped() + QStringLiteral("</b> (")
        + m_noShowBooking->confirmationCode.toHtmlEscaped() + QStringLiteral(") as no-show?");
}

void AppointmentsScreenController::start()
{
    m_bookings.reload();
}

void AppointmentsScreenController::previousDay()
{
    m_bookings.stepDays(-1);
}

void AppointmentsScreenController::nextDay()
{
    m_bookings.stepDays(1);
}

void AppointmentsScreenController::today()
{
    m_bookings.goToday();
}

QDateTime AppointmentsScreenController::selectedDate() const
{
    return m_bookings.selectedDate();
}

QDateTime AppointmentsScreenController::firstPickableDate() const
{
    // Cut to the start of the day so that the limit is a whole date and does not shift with the
    // time of the call.
    return Clock::instance().now().addSecs(-kPickRangeSecs).date().startOfDay();
}

QDateTime AppointmentsScreenController::lastPickableDate() const
{
    return Clock::instance().now().addSecs(kPickRangeSecs).date().startOfDay();
}

bool AppointmentsScreenController::isPickable(const QDate& date) const
{
    // Both limits are included. Invalid dates are turned away before any comparison.
    return date.isValid() && date >= firstPickableDate().date() && date <= lastPickableDate().date();
}

void AppointmentsScreenController::pickDate(const QDate& date)
{
    // Keeps the time of day of the current selection and replaces only its date.
    if (isPickable(date))
        m_bookings.changeDate(QDateTime(date, m_bookings.selectedDate().time()));
}

void AppointmentsScreenController::refresh()
{
    m_bookings.reload();
}

void AppointmentsScreenController::enterSearch()
{
    m_bookings.enterSearchMode();
}

void AppointmentsScreenController::exitSearch()
{
    // The timer is cancelled first, so a search still waiting cannot fire after search mode has
    // ended. Clearing the query also keeps noShow() from repeating an old search.
    Clock::instance().cancel(m_searchTimer);
    m_searchTimer = 0;
    m_searchQuery.clear();
    m_bookings.exitSearchMode();
}

// The text is stored at once, so the panel can react to each keystroke, while the search waits for
// 350 ms without typing. Keystrokes at 0 and 200 ms lead to one search at about 550 ms.
void AppointmentsScreenController::setSearchText(const QString& text)
{
    m_searchQuery = text;
    Clock::instance().cancel(m_searchTimer);
    m_searchTimer = Clock::instance().schedule(kSearchDelayMs, this, [this, text] {
        // The timer has fired, so its id is dropped and later cancel calls do not name a spent
        // timer.
        m_searchTimer = 0;
        m_bookings.search(text);
    });
    emit changed();
}

void AppointmentsScreenController::pointerDown(double x, double y)
{
    // A set m_downAt also means that a press is in progress; pointerUp() ignores a release without
    // one.
    m_downAt = QPointF(x, y);
    m_downMs = Clock::instance().monotonicMs();
}

void AppointmentsScreenController::pointerUp(double x, double y, bool inArea)
{
    if (!m_downAt)
        return;
    const QPointF down = *m_downAt;
    // Reset before the checks, so one press can open at most one booking, whatever the outcome.
    m_downAt.reset();
    // Both limits are exclusive. A move of 6 by 8 is 10 px and still a click; 9 by 9 is about 12.7
    // px and is not.
    if (QLineF(down, QPointF(x, y)).length() < kClickSlopPx
        && Clock::instance().monotonicMs() - m_downMs < kClickMs)
        openBookingAt(x, y, inArea);
}

void AppointmentsScreenController::pointerCancel()
{
    m_downAt.reset();
}

void AppointmentsScreenController::openBookingAt(double x, double y, bool inArea)
{
    // The grid takes no clicks while search, loading or an open sheet is in front of it.
    if (m_bookings.isSearchMode() || m_bookings.isLoading() || sheetOpen() || !inArea)
        return;
    std::optional<qint64> candidate;
    // The loop runs on after a hit, so where blocks overlap the one appended last wins.
    for (const QVariant& entry : std::as_const(m_blocks)) {
        const QVariantMap block = entry.toMap();
        const QRectF rect(block.value(QStringLiteral("x")).toDouble(), block.value(QStringLiteral("y")).toDouble(),
            block.value(QStringLiteral("width")).toDouble(), block.value(QStringLiteral("height")).toDouble());
        if (rect.contains(x, y))
            candidate = block.value(QStringLiteral("id")).toLongLong();
    }
    // The blocks hold only ids, so the booking must still be loaded. Without this test
    // showDetail() could fall back to a search result.
    if (candidate && m_bookings.find(*candidate))
        showDetail(*candidate);
}

// Loaded bookings come before search results, which may hold bookings that find() does not have.
// The result is a copy, independent of both lists.
std::optional<AppointmentModel> AppointmentsScreenController::bookingById(qint64 id) const
{
    if (auto loaded = m_bookings.find(id))
        return loaded;
    for (const AppointmentModel& b : m_bookings.searchResults())
        if (b.id == id)
            return b;
    return std::nullopt;
}

void AppointmentsScreenController::showDetail(qint64 id)
{
    // One sheet at a time: a second tap neither replaces the booking nor clears the busy flag of a
    // running action.
    if (sheetOpen())
        return;
    m_sheetBooking = bookingById(id);
    m_sheetBusy = false;
    // An unknown id leaves the sheet closed, as it was, so there is nothing to announce.
    if (m_sheetBooking)
        emit sheetChanged();
}

void AppointmentsScreenController::closeSheet()
{
    if (!m_sheetBooking)
        return;
    m_sheetBooking.reset();
    m_sheetBusy = false;
    emit sheetChanged();
}

void AppointmentsScreenController::runAction(int index, const QString& notes)
{
    // The task is dropped on purpose of the call: QCoro tasks start at once and run on without
    // their handle.
    runSheetAction(index, notes);
}

// notes is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<bool> AppointmentsScreenController::runSheetAction(int index, QString notes)
{
    // The busy flag stops a second tap from sending another change while the first is still
    // waiting.
    if (!m_sheetBooking || m_sheetBusy)
        co_return false;
    // A copy, since the sheet can be closed during the wait below, which would empty
    // m_sheetBooking.
    const AppointmentModel booking = *m_sheetBooking;
    const QList<SheetAction> actions = actionsFor(booking);
    if (index < 0 || index >= actions.size())
        co_return false;
    const SheetAction action = actions[index];
    const QString trimmed = notes.trimmed();
    // Blank notes are sent as no value rather than as an empty text.
    const std::optional<QString> sentNotes = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    QPointer<AppointmentsScreenController> self(this);
    m_sheetBusy = true;
    emit sheetChanged();
    auto change = m_bookings.updateStatus(booking.id, action.status, sentNotes);
    const bool accepted = co_await std::move(change);
    // The controller may be gone after the wait; from here the result can be returned but no
    // member touched.
    if (!self)
        co_return accepted;
    if (!accepted) {
        // Refused: the sheet stays with its buttons and notes.
        if (m_sheetBooking && m_sheetBooking->id == booking.id) {
            m_sheetBusy = false;
            emit sheetChanged();
        }
        co_return false;
    }
    // Closed before the floor opens, because openFloor() can wait several seconds for the reload.
    closeSheet();
    if (action.openCart || action.openTables) {
        auto open = openFloor(action.openCart ? QStringLiteral("appointment") : QStringLiteral("reservation"), booking);
        co_await std::move(open);
    }
    co_return true;
}

QCoro::Task<> AppointmentsScreenController::openFloor(QString key, AppointmentModel booking)
{
    QPointer<AppointmentsScreenController> self(this);
    // This copy lives in the coroutine frame, so the callables do not depend on the controller
    // during the waits.
    const Peers peers = m_peers;
    if (peers.reloadFloor) {
        // A failing or slow reload does not keep the floor from opening.
        auto done = std::make_shared<bool>(false);
        // The lambda captures nothing and takes its data by value: parameters are kept in the
        // coroutine frame, while captures would vanish with the temporary lambda. The flag is set
        // after the catch, so a reload that throws a std::exception also ends the wait.
        auto reload = [](std::function<QCoro::Task<>()> load, std::shared_ptr<bool> flag) -> QCoro::Task<> {
            try {
                auto task = load();
                co_await std::move(task);
            } catch (const std::exception& e) {
                qWarning().noquote() << "[Appointments] floor reload failed:" << e.what();
            }
            *flag = true;
        }(peers.reloadFloor, done);
        Q_UNUSED(reload);
        const qint64 until = Clock::instance().monotonicMs() + kFloorWaitMs;
        // Polls every 50 ms for at most 5000 ms. The last sleep is cut to the time left, and a
        // reload that finishes at once skips the loop.
        while (!*done && Clock::instance().monotonicMs() < until) {
            co_await asyncwait::sleepFor(this, std::min<qint64>(50, until - Clock::instance().monotonicMs()));
            if (!self)
                co_return;
        }
    }
    // This pause applies even when there is no reload to wait for.
    co_await asyncwait::sleepFor(this, kFloorPauseMs);
    if (!self)
        co_return;
    // An empty std::function throws when called, hence the test. The booking passed on is the copy
    // taken before the status change, so it still carries the earlier status.
    if (peers.openRoute)
        peers.openRoute(QStringLiteral("/tables-list"), { { key, booking.toJson().toVariantMap() } });
}

void AppointmentsScreenController::askNoShow(qint64 id)
{
    // An unknown id empties the prompt, and the signal then lets the view close it.
    m_noShowBooking = bookingById(id);
    emit promptChanged();
}

void AppointmentsScreenController::cancelNoShow()
{
    m_noShowBooking.reset();
    emit promptChanged();
}

void AppointmentsScreenController::confirmNoShow()
{
    if (!m_noShowBooking)
        return;
    // The id is read first because cancelNoShow() empties m_noShowBooking.
    const qint64 id = m_noShowBooking->id;
    cancelNoShow();
    noShow(id);
}

QCoro::Task<> AppointmentsScreenController::noShow(qint64 id)
{
    QPointer<AppointmentsScreenController> self(this);
    auto change = m_bookings.updateStatus(id, QStringLiteral("no_show"));
    const bool accepted = co_await std::move(change);
    if (!self || !accepted)
        co_return;
    // Read after the wait, so the repeated search uses the text as it stands now. It refreshes the
    // result rows after the status change; queries under two characters are not repeated.
    const QString query = m_searchQuery.trimmed();
    if (query.size() >= 2) {
        auto again = m_bookings.search(query);
        co_await std::move(again);
    }
}
