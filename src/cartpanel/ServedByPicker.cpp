/*
 * Loads an employee list and keeps it for a QML sheet until an employee is chosen, the choice is
 * cleared or the sheet is dismissed. show() awaits load(), which tries the fetch function first
 * and the cached rows second, then stores the list with both handlers and opens. choose(), clear()
 * and dismiss() all end in close(), which drops the list and handlers again. The bound properties
 * are refreshed through the single changed() signal.
 */
#include "ServedByPicker.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "DatabaseService.h"
#include "ServiceRegistry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace {
QList<QPair<int, QString>> named(const QVariantList& rows)
{
    QList<QPair<int, QString>> out;
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        const QVariant name = map.value(QStringLiteral("name"));
        const QString text = name.isValid() && !name.isNull() ? name.toString() : QString();
        if (!text.isEmpty())
            out.append({ map.value(QStringLiteral("id")).toInt(), text });
    }
    return out;
}
}

EmployeeSource EmployeeSource::fromRegistry()
{
    EmployeeSource s;
    // The lambda captures nothing, so the coroutine needs nothing from the lambda object after it
    // resumes. Without an API service it gives a default response.
    s.fetch = []() -> QCoro::Task<ApiResponse> {
        auto* api = ServiceRegistry::instance().find<ApiService>();
        if (!api)
            co_return ApiResponse {};
        auto request = api->fetchEmployees();
        ApiResponse response = co_await std::move(request);
        co_return response;
    };
    s.cached = []() -> std::optional<QVariantList> {
        auto* db = ServiceRegistry::instance().find<DatabaseService>();
        if (!db)
            return std::nullopt;
        const auto rows = db->getCachedEmployees();
        // Unreadable rows become an empty list, while a missing service gives none; load() ends
        // without a list in both cases.
        if (!rows) {
            qWarning().noquote() << QStringLiteral("[ServedBy] cached employees unreadable");
            return QVariantList();
        }
        return *rows;
    };
    s.saveCache = [](const QVariantList& rows) {
        if (auto* db = ServiceRegistry::instance().find<DatabaseService>(); db && !db->saveEmployees(rows))
            qWarning().noquote() << QStringLiteral("[ServedBy] employee cache not written");
    };
    return s;
}

ServedByPicker::ServedByPicker(EmployeeSource source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
{
}

QCoro::Task<std::optional<QList<QPair<int, QString>>>> ServedByPicker::load()
{
    // The picker can be destroyed while the request is pending, so the guard is tested before any
    // member is touched again.
    QPointer<ServedByPicker> self(this);
    ApiResponse answer;
    if (m_source.fetch) {
        auto request = m_source.fetch();
        answer = co_await std::move(request);
        if (!self)
            co_return std::nullopt;
    }
    // An array answer is final: even an empty one is returned as a list, and the cached rows are
    // not consulted.
    if (answer.success && answer.data && answer.data->isArray()) {
        // Only named employees are offered, in the order received; the
        // cache gets the same list, even when it is empty.
        const auto list = named(answer.data->toArray().toVariantList());
        if (m_source.saveCache) {
            QVariantList rows;
            for (const auto& [id, name] : list)
                rows << QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("name"), name } };
            m_source.saveCache(rows);
        }
        co_return list;
    }
    const std::optional<QVariantList> cached = m_source.cached ? m_source.cached() : std::nullopt;
    const auto list = cached ? named(*cached) : QList<QPair<int, QString>> {};
    // Unlike a fetched list, an empty cached list counts as no list, which makes show() report the
    // failure.
    if (list.isEmpty())
        co_return std::nullopt;
    co_return list;
}

QCoro::Task<> ServedByPicker::show(int currentEmployeeId, ClearHandler onClear, SelectHandler onSelect,
    std::function<bool()> stillWanted)
{
    QPointer<ServedByPicker> self(this);
    auto loading = load();
    const auto list = co_await std::move(loading);
    // The screen that asked went away during the load.
    if (!self || (stillWanted && !stillWanted()))
        co_return;
    if (!list) {
        AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Could not load employees"), 3000);
        co_return;
    }
    // Opening while a sheet is already open replaces its list and handlers, and the earlier
    // handlers are not called.
    m_list = *list;
    m_currentId = currentEmployeeId;
    m_onClear = std::move(onClear);
    m_onSelect = std::move(onSelect);
    m_open = true;
    emit changed();
}

void ServedByPicker::choose(int index)
{
    if (!m_open || index < 0 || index >= m_list.size())
        return;
    // The entry and the handler are copied because close() empties m_list and m_onSelect. The
    // handler therefore runs with the sheet already closed.
    const auto [id, name] = m_list.at(index);
    const SelectHandler handler = m_onSelect;
    close();
    if (handler)
        handler(id, name);
}

void ServedByPicker::clear()
{
    if (!m_open)
        return;
    const ClearHandler handler = m_onClear;
    close();
    if (handler)
        handler();
}

void ServedByPicker::setCurrentEmployee(int employeeId)
{
    if (!m_open || m_currentId == employeeId)
        return;
    m_currentId = employeeId;
    emit changed();
}

void ServedByPicker::dismiss()
{
    close();
}

void ServedByPicker::close()
{
    if (!m_open)
        return;
    // m_currentId is left as it was: showClear() also needs m_open, and the next show() sets the
    // id anew.
    m_open = false;
    m_onClear = {};
    m_onSelect = {};
    m_list.clear();
    emit changed();
}

QVariantList ServedByPicker::employees() const
{
    QVariantList out;
    // An entry "asha" gets the initial "A". The "?" is a fallback only, as load() drops empty
    // names.
    for (const auto& [id, name] : m_list)
        out << QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
            { QStringLiteral("initial"), name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper() },
            { QStringLiteral("current"), id == m_currentId } };
    return out;
}
