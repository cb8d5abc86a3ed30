// Outlet menu windows, the silent background refresh of the whole menu and
// the application of a pending change once the switch gate allows it.

#include "MenuViewModel.h"

#include "ApiService.h"
#include "MenuLocalStore.h"
#include "MenuSwitchGate.h"
#include "NetworkConnectivityService.h"
#include "Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {
void infoLine(const QString& text)
{
    qInfo().noquote() << text;
}

void warnLine(const QString& text)
{
    qWarning().noquote() << text;
}

// An empty string counts as no time, the same as an absent one, so _resolveWindowNow can tell
// timed from untimed windows with one test.
bool hasTime(const std::optional<QString>& time)
{
    return time && !time->isEmpty();
}
}

// Replaces the whole cached list with one compact JSON array. The result goes out through ok only
// when the caller passes a pointer: fetchEligibleOutletMenus does so to learn of a failed write,
// while _applyPendingMenuChanges ignores it.
void MenuViewModel::writeWindowsCache(const QList<OutletMenuWindow>& windows, bool* ok)
{
    QJsonArray array;
    for (const OutletMenuWindow& w : windows)
        array.append(w.toJson());
    const bool written = m_preferences.setString(
        kWindowsCacheKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    if (ok)
        *ok = written;
}

// Loads the windows in two stages: the cached list goes into m_menuWindows first, then the API
// answer replaces it if one comes. While the request runs m_windowsReady may still be false, and
// _currentAllowedItemIds then resolves straight from m_menuWindows, so the cached windows already
// count.
QCoro::Task<> MenuViewModel::fetchEligibleOutletMenus()
{
    QPointer<MenuViewModel> self(this);
    QString failure;
    const QString cached = m_preferences.getString(kWindowsCacheKey);
    if (!cached.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(cached.toUtf8(), &error);
        QList<OutletMenuWindow> windows;
        QString problem = error.error != QJsonParseError::NoError ? error.errorString()
            : !doc.isArray()                                    ? QStringLiteral("not a list")
                                                                : QString();
        // One reported problem rejects the whole cache. If the third of five entries is bad, the
        // loop stops and the two already read are dropped with the local list, leaving
        // m_menuWindows as it was.
        for (const QJsonValue& v : doc.array()) {
            if (!problem.isEmpty())
                break;
            const auto window = OutletMenuWindow::fromJson(v.toObject(), &problem);
            if (window)
                windows.append(*window);
        }
        if (problem.isEmpty()) {
            m_menuWindows = windows;
            infoLine(QStringLiteral("🕐 [MenuViewModel] Loaded %1 cached eligible menu(s)")
                     .arg(windows.size()));
        } else {
            warnLine(QStringLiteral("⚠️ [MenuViewModel] Failed to parse cached eligible menus: ")
                + problem);
        }
    }
    auto fetch = api().fetchEligibleOutletMenus();
    const auto fetched = co_await std::move(fetch);
    // The view model can be destroyed while the request runs, so no member may be touched after a
    // co_await before this check.
    if (!self)
        co_return;
    if (!fetched) {
        // An answer that arrives while the device is known to be offline is not taken over,
        // neither in memory nor in the cache.
        warnLine(QStringLiteral(
            "⚠️ [MenuViewModel] Could not refresh eligible menus — keeping the cached ones"));
    } else if (knownOffline()) {
        infoLine(QStringLiteral("📴 [MenuViewModel] Offline — keeping cached eligible menus"));
    } else {
        m_menuWindows = *fetched;
        bool written = true;
        writeWindowsCache(*fetched, &written);
        if (written)
            infoLine(QStringLiteral("🕐 [MenuViewModel] Refreshed %1 eligible menu(s) from API")
                     .arg(fetched->size()));
        else
            failure = m_preferences.lastError();
    }
    if (!failure.isEmpty()) {
        warnLine(QStringLiteral("[MenuViewModel] fetchEligibleOutletMenus failed: ") + failure);
        // A failed cache write ends the load early, but a first load must still set the active
        // window and the ready flag: _backgroundRefreshMenu and _applyPendingMenuChanges both
        // return at once while m_windowsReady is false.
        if (!m_windowsReady) {
            m_activeWindow = _resolveWindowNow();
            m_windowsReady = true;
        }
        co_return;
    }
    // A change parked by an earlier background refresh is dropped here, otherwise it could later
    // replace the state this load sets up.
    m_hasPendingMenuChange = false;
    m_pendingCategories.reset();
    m_pendingWindows.reset();
    m_pendingSince.reset();
    m_activeWindow = _resolveWindowNow();
    m_windowsReady = true;
    clearPageCache();
    auto view = filterProductsByCategory();
    co_await std::move(view);
}

// Windows with both times come first, in list order, and the first match wins. The start is
// included and the end is not: with 08:00 to 12:00 followed by 12:00 to 16:00, noon picks the
// second. A window with neither time is the fallback, and one with only a single time is skipped
// by both loops.
std::optional<OutletMenuWindow> MenuViewModel::_resolveWindowNow() const
{
    if (m_menuWindows.isEmpty())
        return std::nullopt;
    // Times are compared as sent, as text; a window running past midnight
    // never matches here.
    const QString now = OutletMenuWindow::_timeOfDay(Clock::instance().now());
    for (const OutletMenuWindow& w : m_menuWindows) {
        if (!hasTime(w.startTime) || !hasTime(w.endTime))
            continue;
        if (*w.startTime <= now && *w.endTime > now)
            return w;
    }
    for (const OutletMenuWindow& w : m_menuWindows) {
        if (!hasTime(w.startTime) && !hasTime(w.endTime))
            return w;
    }
    return std::nullopt;
}

// No value means that no window applies, which differs from an empty set, the result for a window
// without items. Once the windows are ready this follows m_activeWindow and not the clock, so the
// allowed items stay put until _applyPendingMenuChanges moves the active window.
std::optional<QSet<QString>> MenuViewModel::_currentAllowedItemIds() const
{
    const std::optional<OutletMenuWindow> window
        = m_windowsReady ? m_activeWindow : _resolveWindowNow();
    if (!window)
        return std::nullopt;
    QSet<QString> ids;
    ids.reserve(window->itemIds.size());
    for (int id : window->itemIds)
        ids.insert(QString::number(id));
    return ids;
}

// Two absent windows are the same, one absent and one present are not. The name is not compared,
// so a renamed window alone is no change.
bool MenuViewModel::_sameWindow(
    const std::optional<OutletMenuWindow>& a, const std::optional<OutletMenuWindow>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->id == b->id && a->startTime == b->startTime && a->endTime == b->endTime
        && a->itemIds == b->itemIds;
}

// Compares id and status position by position, so ids 3, 5 against 5, 3 count as a change. The
// inner lists hold pointers into the arguments, which must stay unmodified during the call.
bool MenuViewModel::_categoriesEqual(const QList<Category>& shown, const QList<Category>& fresh)
{
    // All Items is the menu's own entry, never the back office's: it is left
    // out on both sides, so an unchanged answer counts as unchanged.
    const auto real = [](const QList<Category>& list) {
        QList<const Category*> out;
        for (const Category& c : list) {
            if (c.id != QLatin1String("0"))
                out.append(&c);
        }
        return out;
    };
    const auto a = real(shown);
    const auto b = real(fresh);
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i]->id != b[i]->id || a[i]->status != b[i]->status)
            return false;
    }
    return true;
}

// Folds one hash per product into a running value, so the order of the products matters too. A
// price that is not a number counts as 0, and an empty list gives "0". The seed is fixed at 0 so
// that results from successive refreshes can be compared; a field left out of the hash can change
// without being noticed.
QString MenuViewModel::_productsSignature(const QList<Product>& products)
{
    size_t combined = 0;
    for (const Product& p : products) {
        bool numeric = false;
        double price = p.flatPrice.toDouble(&numeric);
        if (!numeric)
            price = 0;
        const size_t one = qHashMulti(0, p.id, p.name, price, p.status, p.isAvailable,
            p.categoryId.value_or(QString()), p.cover,
            QJsonDocument(p.variations).toJson(QJsonDocument::Compact),
            QJsonDocument(p.addons).toJson(QJsonDocument::Compact));
        combined = qHashMulti(0, combined, one);
    }
    return QString::number(quint64(combined));
}

// Fetches categories, products and windows one after another, stores the first two, and only parks
// what differs for _applyPendingMenuChanges to show. A failure in the categories, the products or
// the category save leaves the comparison state alone, so the next run detects the same change
// again.
QCoro::Task<> MenuViewModel::_backgroundRefreshMenu()
{
    QPointer<MenuViewModel> self(this);
    if (m_isRefreshingMenu || !m_windowsReady || m_closed)
        co_return;
    // The gap is measured on the monotonic clock, so setting the wall clock does not disturb it.
    // The mark is set only after a successful refresh, which lets a failed one be retried without
    // waiting.
    if (m_lastMenuRefreshAt
        && Clock::instance().monotonicMs() - *m_lastMenuRefreshAt < kMinRefreshGapMs)
        co_return;
    if (knownOffline())
        co_return;
    m_isRefreshingMenu = true;
    QString failure;
    auto fetchCategories = api().fetchCategories();
    const auto categoriesAnswer = co_await std::move(fetchCategories);
    if (!self)
        co_return;
    std::optional<ApiOutcome<QList<Product>>> productsAnswer;
    std::optional<QList<OutletMenuWindow>> windows;
    if (!categoriesAnswer) {
        failure = categoriesAnswer.message;
    } else {
        auto fetchProducts = api().fetchProducts();
        productsAnswer = co_await std::move(fetchProducts);
        if (!self)
            co_return;
        if (!*productsAnswer) {
            failure = productsAnswer->message;
        } else {
            // Missing windows are not a failure: windowsChanged then stays false and the products
            // and categories are still compared.
            auto fetchWindows = api().fetchEligibleOutletMenus();
            windows = co_await std::move(fetchWindows);
            if (!self)
                co_return;
        }
    }
    if (failure.isEmpty()) {
        if (!(*productsAnswer)->isEmpty()) {
            auto save = _saveProductsToStore(**productsAnswer, *categoriesAnswer);
            co_await std::move(save);
            if (!self)
                co_return;
        }
        // Without a local store nothing is saved and the refresh still succeeds. With one, a
        // failed save keeps the new answer from being announced.
        if (MenuLocalStore* store = localStore()) {
            auto save = store->saveCategories(*categoriesAnswer);
            const BoxStatus saved = co_await std::move(save);
            if (!self)
                co_return;
            if (!saved)
                failure = saved.error;
        }
    }
    if (failure.isEmpty()) {
        m_lastMenuRefreshAt = Clock::instance().monotonicMs();
        const QString signature = _productsSignature(**productsAnswer);
        const bool productsChanged = signature != m_lastProductsSignature;
        const bool categoriesChanged = !_categoriesEqual(categories(), *categoriesAnswer);
        bool windowsChanged = false;
        if (windows) {
            windowsChanged = windows->size() != m_menuWindows.size();
            for (qsizetype i = 0; !windowsChanged && i < windows->size(); ++i)
                windowsChanged = !_sameWindow(windows->at(i), m_menuWindows.at(i));
        }
        m_lastProductsSignature = signature;
        if (productsChanged || categoriesChanged || windowsChanged) {
            m_pendingCategories = *categoriesAnswer;
            if (windows && !windows->isEmpty())
                m_pendingWindows = *windows;
            m_hasPendingMenuChange = true;
            infoLine(QStringLiteral(
                "🕐 [MenuViewModel] Menu changed on the server — will show it when the user is idle"));
        }
    } else {
        warnLine(QStringLiteral(
                 "⚠️ [MenuViewModel] Background menu refresh failed (keeping the current menu): ")
            + failure);
    }
    // Released before applying, and the apply step runs after a failed refresh too, because the
    // clock alone may have moved the menu into another window.
    m_isRefreshingMenu = false;
    auto apply = _applyPendingMenuChanges();
    co_await std::move(apply);
}

// Two things call for a switch: a parked change from the server, or a clock that now resolves to a
// window other than the active one. Either has to pass the gate first.
QCoro::Task<> MenuViewModel::_applyPendingMenuChanges()
{
    QPointer<MenuViewModel> self(this);
    if (m_isApplyingMenuChange || !m_windowsReady)
        co_return;
    // If the clock-driven difference vanishes before the gate opens, the waiting time is
    // forgotten, so a later change starts its own wait.
    if (_sameWindow(_resolveWindowNow(), m_activeWindow) && !m_hasPendingMenuChange) {
        m_pendingSince.reset();
        co_return;
    }
    // Set only by the first call that sees the change. Later calls keep it, so the gate gets the
    // start of the whole wait and not of the latest check.
    if (!m_pendingSince)
        m_pendingSince = Clock::instance().now();
    if (!MenuSwitchGate::canApplyNow(_cartIsEmpty(), *m_pendingSince))
        co_return;
    // Stays set across the co_await below, so a second call made meanwhile returns at once.
    m_isApplyingMenuChange = true;
    if (m_hasPendingMenuChange) {
        // Taking the parked values out empties the members in the same step, so one change is
        // applied once.
        const auto windows = std::exchange(m_pendingWindows, std::nullopt);
        const auto pending = std::exchange(m_pendingCategories, std::nullopt);
        m_hasPendingMenuChange = false;
        if (windows) {
            m_menuWindows = *windows;
            writeWindowsCache(*windows);
        }
        // The parked change may concern only products or windows; the category list is then left
        // as it is shown.
        if (pending && !_categoriesEqual(categories(), *pending))
            publishKeepingSelection(*pending);
    }
    // Must follow the replacement of m_menuWindows above, since it resolves against that list.
    m_activeWindow = _resolveWindowNow();
    m_pendingSince.reset();
    infoLine(QStringLiteral("🕐 [MenuViewModel] Applied menu change: ")
        + (m_activeWindow ? m_activeWindow->name : QStringLiteral("master menu")));
    clearPageCache();
    auto view = filterProductsByCategory();
    co_await std::move(view);
    if (!self)
        co_return;
    m_isApplyingMenuChange = false;
}
