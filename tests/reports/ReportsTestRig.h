/*
 * Supplies report tests with sample shift data, a printout checker and controllers whose fetches
 * stay pending until a test answers them. The Held controllers override just the request step, so
 * the inherited logic still runs; each numbers its requests from 0 and parks them in its own
 * HeldAnswers, so a test can answer them out of order. ReportsRig takes the other route, through
 * an ApiService to a fake back office. Call start() first and go on only if it returns true, then
 * usePrinters() where printing matters, then controller() or loaded(), which take the print
 * manager as it is at that moment. Let go of those controllers before stop().
 */
#pragma once

// What the report tests stand on: a signed-out terminal of branch 3,
// device 7, whose client talks to a fake back office; a manual clock; and
// a print manager over the test's own printer storage with loopback
// printers.

#include "AppSnackbar.h"
#include "BackOfficeTestKit.h"
#include "CounterSalesReportController.h"
#include "EndShiftReportController.h"
#include "ItemReportController.h"
#include "LocationStockReportController.h"
#include "PrintingRig.h"
#include "ReportsController.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>

// An end-of-shift answer's data with every section filled.
inline QJsonObject shiftReport()
{
    // The figures agree with each other, so keep them in step when changing one: Cash 700 + Card
    // 534.5 = 1234.5 over 12 + 8 = 20 orders, averaging 61.73; opening 500 + cash sales 700 =
    // 1,200 expected at closing; 10 kg less 1.5 leaves 8.5. The formatted strings are separate
    // values, not derived from the numbers. The croissant row leaves out closing_stock and
    // item_type, so it also stands for a row with absent fields.
    return QJsonObject {
        { "counter", QJsonObject { { "device_name", "Counter 2" } } },
        { "employee", QJsonObject { { "name", "Maya Fernandes" } } },
        { "from_date", "2024-05-01" }, { "to_date", "2024-05-01" },
        { "summary",
            QJsonObject { { "total_sales", 1234.5 }, { "net_sales", 1100 }, { "avg_order_value", 61.73 },
                { "total_orders", 20 }, { "cancel_count", 3 }, { "cancel_amount", 120 },
                { "discount_amount", 15.5 }, { "due_order_count", 2 }, { "due_amount", 80 },
                { "total_sales_fmt", "1,234.50" }, { "net_sales_fmt", "1,100.00" },
                { "avg_order_value_fmt", "61.73" }, { "discount_amount_fmt", "15.50" },
                { "due_amount_fmt", "80.00" } } },
        { "payment_methods",
            QJsonArray { QJsonObject { { "method", "Cash" }, { "order_count", 12 }, { "amount", 700 },
                             { "amount_fmt", "700.00" } },
                QJsonObject { { "method", "Card" }, { "order_count", 8 }, { "amount", 534.5 },
                    { "amount_fmt", "534.50" } } } },
        { "till_session",
            QJsonObject { { "status", "open" }, { "opening_balance_fmt", "₹500.00" },
                { "opening_petty_cash", 0 }, { "opening_petty_cash_fmt", "0.00" },
                { "cash_sales_fmt", "700.00" }, { "cash_refunds", 0 }, { "petty_cash_out", 0 },
                { "expected_closing_fmt", "1,200.00" } } },
        { "stock_items",
            QJsonArray { QJsonObject { { "item_name", "Espresso Beans" }, { "opening_stock", 10 },
                             { "consumed_qty", 1.5 }, { "closing_stock", 8.5 }, { "current_stock", 8.5 },
                             { "unit", "kg" }, { "location_name", "Store" }, { "item_type", "raw_material" } },
                QJsonObject { { "item_name", "Butter Croissant" }, { "opening_stock", 12 },
                    { "consumed_qty", 12 }, { "current_stock", 0 }, { "unit", "pcs" },
                    { "location_name", "Counter" } } } },
    };
}

// A printout read back against the lines it should have, up to the
// report's closing feed: empty when they are the same, else the first line
// that differs. After them only the printer's own ending may follow (blank
// lines, feeds and the cut).
inline QString printoutDifference(const QStringList& lines, const QStringList& expected)
{
    // Compares only the part both lists have, so a wrong line is reported ahead of a wrong length.
    // Indexes in the messages count from 0, and up to six printed lines are quoted from the
    // mismatch on.
    for (qsizetype i = 0; i < qMin(lines.size(), expected.size()); ++i)
        if (lines.at(i) != expected.at(i))
            return QStringLiteral("line %1: %2\nexpected: %3\nprinted from there:\n%4")
                .arg(i)
                .arg(lines.at(i), expected.at(i), lines.mid(i, 6).join(QLatin1Char('\n')));
    // Everything printed matched but stopped early, for example 4 lines against 6 expected.
    if (lines.size() < expected.size())
        return QStringLiteral("%1 lines, expected %2").arg(lines.size()).arg(expected.size());
    // Anchored at both ends, so a line with text after "L|" does not pass as blank.
    static const QRegularExpression ending(QStringLiteral("^(L\\||\\[feed \\d+\\]|\\[cut\\])$"));
    for (qsizetype i = expected.size(); i < lines.size(); ++i)
        if (!ending.match(lines.at(i)).hasMatch())
            return QStringLiteral("line %1 after the report: %2").arg(i).arg(lines.at(i));
    // The cut must be the very last line; an empty printout therefore fails here even when nothing
    // was expected.
    return lines.isEmpty() || lines.last() != QLatin1String("[cut]") ? QStringLiteral("no cut") : QString();
}

// Wraps the data in a success envelope. Taking any QJsonValue lets a test send null or an array
// where the report object belongs.
inline FakeResponse shiftAnswer(const QJsonValue& data)
{
    return FakeResponse::json(QJsonObject { { "status", true }, { "message", "OK" }, { "data", data } });
}

// Answers the test gives by key; each fetch waits for its own.
class HeldAnswers : public QObject {
    Q_OBJECT
public:
    void give(const QString& key, const ApiResponse& response)
    {
        // Stored before the signal, because a woken waiter looks its key up in the map. The answer
        // stays there, so a wait that starts later gets it at once, and a second give() for the
        // key replaces it.
        m_answers.insert(key, response);
        emit answered();
        // The waiters resume now, before another answer wakes them again.
        QCoreApplication::sendPostedEvents();
    }
    // The key is taken by value: the coroutine outlives the call, and a reference to the caller's
    // temporary string would dangle after the first suspension.
    QCoro::Task<ApiResponse> wait(QString key)
    {
        // The signal carries no key and wakes every waiter, so each one checks again and goes back
        // to waiting if the answer was for another. Giving "1" leaves the waiter for "0"
        // suspended.
        while (!m_answers.contains(key))
            co_await qCoro(this, &HeldAnswers::answered);
        co_return m_answers.value(key);
    }

signals:
    void answered();

private:
    QMap<QString, ApiResponse> m_answers;
};

// Each answer is held until the test gives it.
class HeldController : public EndShiftReportController {
    Q_OBJECT
public:
    explicit HeldController(ApiService* api, ClockOut clockOut = {})
        : EndShiftReportController(api, nullptr, std::move(clockOut))
    {
    }
    // Counts the fetches made so far and is also the index the next one gets: after two fetches it
    // is 2, and they wait for answer(0) and answer(1).
    int asked = 0;
    void answer(int index, const ApiResponse& response) { m_held.give(QString::number(index), response); }

protected:
    QCoro::Task<ApiResponse> requestReport() override
    {
        // The index is claimed before anything suspends, so overlapping fetches get distinct keys
        // in the order they were asked.
        auto waiting = m_held.wait(QString::number(asked++));
        co_return co_await std::move(waiting);
    }

private:
    HeldAnswers m_held;
};

// Each counter fetch waits until the test answers it.
class HeldCounterReport : public CounterSalesReportController {
    Q_OBJECT
public:
    using CounterSalesReportController::CounterSalesReportController;
    int asked = 0;
    void answer(int index, const ApiResponse& response) { m_held.give(QString::number(index), response); }

protected:
    // The filters are ignored: an answer is matched by the order of the requests, not by what they
    // asked for.
    QCoro::Task<ApiResponse> requestReport(std::optional<qint64>, std::optional<DateRange>) override
    {
        auto waiting = m_held.wait(QString::number(asked++));
        co_return co_await std::move(waiting);
    }

private:
    HeldAnswers m_held;
};

// Each stock fetch waits until the test answers it.
class HeldStockReport : public LocationStockReportController {
    Q_OBJECT
public:
    using LocationStockReportController::LocationStockReportController;
    int asked = 0;
    void answer(int index, const ApiResponse& response) { m_held.give(QString::number(index), response); }

protected:
    QCoro::Task<ApiResponse> requestReport(DateRange) override
    {
        auto waiting = m_held.wait(QString::number(asked++));
        co_return co_await std::move(waiting);
    }

private:
    HeldAnswers m_held;
};

// Each answer waits until the test gives it.
class HeldReports : public ReportsController {
    Q_OBJECT
public:
    explicit HeldReports(ApiService* api)
        : ReportsController(api, nullptr)
    {
    }
    // Summaries and lists are counted apart and their keys prefixed, so "summary0" and "list0" can
    // be pending together and answered in either order.
    int summaries = 0;
    int lists = 0;
    // Takes the whole key, such as "list1" for the second list fetch, unlike the index used by the
    // single-request controllers.
    void answer(const QString& key, const ApiResponse& response) { m_held.give(key, response); }

protected:
    QCoro::Task<ApiResponse> requestSummary(std::optional<DateRange>) override
    {
        auto waiting = m_held.wait(QStringLiteral("summary%1").arg(summaries++));
        co_return co_await std::move(waiting);
    }
    QCoro::Task<ApiResponse> requestList(
        std::optional<DateRange>, std::optional<QString>, std::optional<QString>, QString) override
    {
        auto waiting = m_held.wait(QStringLiteral("list%1").arg(lists++));
        co_return co_await std::move(waiting);
    }

private:
    HeldAnswers m_held;
};

// Each fetch waits until the test answers it.
class HeldItemReport : public ItemReportController {
    Q_OBJECT
public:
    using ItemReportController::ItemReportController;
    int asked = 0;
    void answer(int index, const ApiResponse& response) { m_held.give(QString::number(index), response); }

protected:
    QCoro::Task<ApiResponse> requestReport(DateRange, std::optional<QString>) override
    {
        auto waiting = m_held.wait(QString::number(asked++));
        co_return co_await std::move(waiting);
    }

private:
    HeldAnswers m_held;
};

// Owns what the controllers borrow: they get raw pointers to the client and print manager and a
// callback into this object, so the rig must outlive them and stay where it is.
struct ReportsRig {
    // The evening after the sample report's day, 2024-05-01, so that report is about yesterday by
    // this clock.
    ManualClock clock { QDateTime(QDate(2024, 5, 2), QTime(18, 45)) };
    BackOfficeRig backOffice;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<PrinterManager> printers;
    // How many times controllers made here have called their clock-out callback; start() does not
    // set it back to zero.
    int clockOuts = 0;

    bool start()
    {
        // Nothing else is set up when the back office fails to start; api stays null, so the test
        // must stop there.
        if (!backOffice.start(QStringLiteral("k")))
            return false;
        Clock::setInstance(&clock);
        configureStore(3, 7);
        api = std::make_unique<ApiService>();
        // The snackbar is shared by the whole process; clearing it here and in stop() keeps one
        // test's notice out of the next.
        AppSnackbar::instance().reset();
        return true;
    }
    void stop()
    {
        // Taken down in reverse: the print manager and the client are gone before the back office
        // they might still talk to.
        printers.reset();
        api.reset();
        AppSnackbar::instance().reset();
        backOffice.stop();
    }
    FakeBackOffice& fake() { return *backOffice.fake; }

    // The print manager over these saved printers.
    void usePrinters(const QList<ThermalPrinter>& saved)
    {
        // Saved before the manager exists, so the printers are in storage by the time initialize()
        // runs. Calling this again destroys the earlier manager, so controllers made with it must
        // be gone by then.
        PrinterStorage::create()->saveConnectedPrinters(saved);
        auto platform = std::make_unique<PrinterPlatform>();
        platform->connector.reset(new ScanConnector);
        platform->bluetooth.reset(new SwitchBridge);
        platform->queue = std::make_unique<NoPrinterQueue>();
        printers = std::make_unique<PrinterManager>(std::move(platform));
        // Blocks, running the event loop, until initialization has finished, so the manager is
        // ready on return.
        QCoro::waitFor(printers->initialize());
    }

    std::unique_ptr<EndShiftReportController> controller()
    {
        // The print manager is null here unless usePrinters() ran first. The callback just counts
        // and finishes without suspending.
        return std::make_unique<EndShiftReportController>(api.get(), printers.get(), [this]() -> QCoro::Task<> {
            ++clockOuts;
            co_return;
        });
    }

    // A controller holding this report.
    std::unique_ptr<EndShiftReportController> loaded(const QJsonObject& report)
    {
        // The route is set before the fetch that needs it. The outcome of the fetch is not checked
        // here, so a test that depends on it should look at the controller.
        fake().on("GET", "/pos/end-shift-report", shiftAnswer(report));
        auto c = controller();
        run(c->fetchReport());
        return c;
    }

    // Kind, title and message, in that order, of the snackbar's current state, for comparing in
    // one assertion.
    static QStringList notice()
    {
        const AppSnackbar& s = AppSnackbar::instance();
        return { s.kind(), s.title(), s.message() };
    }
};
