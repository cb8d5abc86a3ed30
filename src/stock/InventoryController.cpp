/*
 * Loads the branch's inventory, derives the items that are low on stock, and tells the user
 * through a notification list, a sound and spaced toasts. A load runs in fixed order: filter the
 * low items, compare them with the dismissed ids, toast those that were not low before, then
 * forget toasts of restocked items. Dismissed and toasted ids live in Preferences as lists of
 * strings. The notification list is either the low stock list itself or a separate one, as
 * m_notificationsBound says, so changes to it go through the helpers at the end.
 */
#include "InventoryController.h"

#include "AlertSound.h"
#include "ApiService.h"
#include "Clock.h"
#include "CustomToast.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonArray>

#include <algorithm>
#include <exception>

namespace {
void inventoryLine(const QString& text)
{
    qInfo().noquote() << text;
}

// Rethrowing is the way to reach the text of a captured exception. The pointer must not be null;
// callers pass std::current_exception() from inside a catch block.
QString inventoryErrorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Ids are stored and compared as text, so lookups in the stored lists must go through this form.
QString idText(qint64 id)
{
    return QString::number(id);
}
} // namespace

InventoryController::InventoryController(
    std::shared_ptr<AlertSound> sound, ApiService* api, Preferences* prefs, QObject* parent)
    : QObject(parent)
    , m_sound(std::move(sound))
    , m_api(api)
    , m_prefs(prefs ? prefs : &Preferences::instance())
    , m_toastTimer(new ClockTimer(this))
{
    // One shot per toast: showNextToast starts it again while items remain, so it falls silent
    // after the last one.
    m_toastTimer->setSingleShot(true);
    m_toastTimer->setInterval(toastSpacingMs);
    connect(m_toastTimer, &ClockTimer::timeout, this, &InventoryController::showNextToast);
    inventoryLine(QStringLiteral("InventoryController initialized"));
}

InventoryController::~InventoryController()
{
    m_toastTimer->stop();
}

// Failures end in the error state, not in an exception to the caller. A failed request leaves the
// inventory and low stock lists of the last good load in place.
QCoro::Task<> InventoryController::loadInventoryItems()
{
    QPointer<InventoryController> self(this);
    setLoading(true);
    // Only the flag is cleared here; the old message text stays until fail() replaces it.
    if (m_hasError) {
        m_hasError = false;
        emit errorChanged();
    }
    try {
        const int branchId = StoreInfoManager::branchId();
        if (branchId < 1) {
            const QString message = QStringLiteral("Invalid branch ID: %1").arg(branchId);
            fail(message);
            inventoryLine(QStringLiteral("ERROR: ") + message);
            setLoading(false);
            co_return;
        }
        // Taken before the request because filterLowStockItems replaces the list. It is the base
        // for deciding which items are newly low.
        const QList<InventoryItem> previousLow = m_lowStockItems;
        inventoryLine(QStringLiteral("Fetching inventory items from API..."));
        // Without a given service the registry is asked on each load, so a service registered
        // after construction is found too.
        ApiService* api = m_api ? m_api.data() : registry().find<ApiService>();
        if (!api)
            throw std::runtime_error("ApiService is not registered");
        const ApiResponse answer = co_await api->fetchInventoryItems(branchId);
        if (!self)
            co_return;
        if (!answer.success || !answer.data || answer.data->isNull()) {
            fail(answer.message);
            inventoryLine(QStringLiteral("ERROR: Failed to fetch inventory: ") + answer.message);
            setLoading(false);
            co_return;
        }
        inventoryLine(QStringLiteral("Successfully fetched inventory data"));
        // Thrown into the catch block below, which turns it into the error message.
        if (!answer.data->isObject())
            throw InventoryReadError("the inventory answer is not an object");
        m_inventoryItems = InventoryResponse::fromJson(answer.data->toObject()).data;
        emit inventoryItemsChanged();

        // The filter must run first, since the check for undismissed items and the toasts both
        // read the list it builds.
        filterLowStockItems();
        checkForNewLowStockItems();

        QList<InventoryItem> newlyLow;
        for (const InventoryItem& item : std::as_const(m_lowStockItems)) {
            // Compared by id alone: with 3 and 7 low before and 3, 7 and 9 now, only 9 is new. A
            // changed stock level does not make an item new.
            const bool before = std::any_of(previousLow.cbegin(), previousLow.cend(),
                [&item](const InventoryItem& p) { return p.id == item.id; });
            if (!before) {
                newlyLow << item;
                inventoryLine(QStringLiteral("New low stock item detected: ") + item.name);
            }
        }
        inventoryLine(QStringLiteral("Previous low stock items: %1").arg(previousLow.size()));
        inventoryLine(QStringLiteral("Current low stock items: %1").arg(m_lowStockItems.size()));
        inventoryLine(QStringLiteral("Newly low or changed items: %1").arg(newlyLow.size()));
        if (!newlyLow.isEmpty()) {
            inventoryLine(QStringLiteral("Found %1 newly low stock items").arg(newlyLow.size()));
            showLowStockToastsForItems(newlyLow);
        }
        // Runs after the toasts were marked. Their items are in the current low list, so the fresh
        // marks survive the cleanup.
        cleanUpShownToasts();
    } catch (...) {
        const QString text = inventoryErrorText(std::current_exception());
        fail(QStringLiteral("Error loading inventory: ") + text);
        inventoryLine(QStringLiteral("ERROR: Exception in loadInventoryItems: ") + text);
    }
    setLoading(false);
}

// Rebuilds the low stock list from the whole inventory. If it holds items, the notification list
// is bound to it, meaning both become one list, and the separate one is emptied.
void InventoryController::filterLowStockItems()
{
    QList<InventoryItem> low;
    for (const InventoryItem& item : std::as_const(m_inventoryItems)) {
        if (!item.isLow())
            continue;
        low << item;
        inventoryLine(QStringLiteral("Low stock found: %1 - Current: %2, Min: %3")
                          .arg(item.name, inventoryNumberText(item.currentStockLevel()),
                              inventoryNumberText(item.minimumLevel())));
    }
    inventoryLine(QStringLiteral("Total low stock items: %1").arg(low.size()));
    // Read before the list is moved away, after which its content can no longer be relied on.
    const bool any = !low.isEmpty();
    setLowStockItems(std::move(low));
    if (any) {
        setHasNewNotifications(true);
        if (!m_notificationsBound) {
            m_notificationsBound = true;
            m_ownNotifications.clear();
            emit notificationItemsChanged();
        }
    }
}

void InventoryController::checkForNewLowStockItems()
{
    const QStringList dismissed = readList(*m_prefs, dismissedKey());
    const QString now = Clock::instance().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The time is stored even when nothing new is found. If storing fails, the exception ends the
    // whole load in its catch block, before the toasts.
    if (!m_prefs->setString(lastCheckKey(), now))
        throw std::runtime_error(m_prefs->lastError().toStdString());
    // With 3, 7 and 9 low and "7" dismissed, the notifications become 3 and 9.
    QList<InventoryItem> undismissed;
    for (const InventoryItem& item : std::as_const(m_lowStockItems))
        if (!dismissed.contains(idText(item.id)))
            undismissed << item;
    if (undismissed.isEmpty())
        return;
    // Ends the binding made by the filter, because the list now differs from the low stock list.
    setOwnNotifications(std::move(undismissed));
    setHasNewNotifications(true);
    playNotificationSound();
}

// Drops items whose toast was already shown and starts a sequence for the rest. The marks come
// from Preferences, so they do not depend on this object's lifetime.
void InventoryController::showLowStockToastsForItems(const QList<InventoryItem>& items)
{
    if (items.isEmpty()) {
        inventoryLine(QStringLiteral("No items to show in toast"));
        return;
    }
    inventoryLine(QStringLiteral("Preparing to show %1 toast notifications").arg(items.size()));
    const QStringList shown = readList(*m_prefs, shownToastsKey());
    QList<InventoryItem> toShow;
    for (const InventoryItem& item : items) {
        if (shown.contains(idText(item.id))) {
            inventoryLine(QStringLiteral("Skipping toast for %1 - already shown in this session")
                              .arg(item.name));
            continue;
        }
        toShow << item;
    }
    if (toShow.isEmpty()) {
        // A sequence of an earlier load goes on.
        inventoryLine(QStringLiteral("All toasts for these items have already been shown. Skipping."));
        return;
    }
    inventoryLine(QStringLiteral("Showing %1 new toast notifications (%2 skipped)")
                      .arg(toShow.size())
                      .arg(items.size() - toShow.size()));
    // Stopped before list and index are replaced; a tick left from the earlier sequence would
    // otherwise advance the new one too soon.
    m_toastTimer->stop();
    m_toastItems = std::move(toShow);
    m_toastIndex = 0;
    // Called directly so that the first toast does not wait for the spacing interval.
    showNextToast();
}

// Handles one item per call and lets the timer bring the next. Each toast therefore has the same
// start delay, and consecutive ones stay a timer interval apart.
void InventoryController::showNextToast()
{
    if (m_toastIndex >= m_toastItems.size()) {
        inventoryLine(QStringLiteral("Finished showing all toast notifications"));
        return;
    }
    const InventoryItem item = m_toastItems.at(m_toastIndex);
    inventoryLine(QStringLiteral("Showing toast %1/%2 for %3")
                      .arg(m_toastIndex + 1)
                      .arg(m_toastItems.size())
                      .arg(item.name));
    // A later sequence does not cancel a toast already on its way.
    Clock::instance().schedule(firstToastDelayMs, this, [this, item] {
        playNotificationSound();
        CustomToast::showLowStockToast(
            item.name, item.category.name, item.currentStockLevel(), item.minimumLevel());
    });
    // Marked when scheduled, not when displayed, so a load that ends within the delay does not
    // announce the item twice.
    markItemAsToastShown(item.id);
    ++m_toastIndex;
    if (m_toastIndex < m_toastItems.size())
        m_toastTimer->start();
}

// Errors are logged and swallowed: a mark that cannot be stored must not stop showNextToast from
// moving on.
void InventoryController::markItemAsToastShown(qint64 id)
{
    try {
        QStringList shown = readList(*m_prefs, shownToastsKey());
        if (!shown.contains(idText(id)))
            shown << idText(id);
        writeList(shownToastsKey(), shown);
        inventoryLine(QStringLiteral("Marked item %1 as having shown a toast").arg(id));
    } catch (...) {
        inventoryLine(QStringLiteral("Error marking toast as shown: ")
            + inventoryErrorText(std::current_exception()));
    }
}

// Forgets the marks of items no longer low, so that an item which was restocked and runs low again
// gets a new toast. With "3", "7" and "9" marked and 7 restocked, "3" and "9" remain.
void InventoryController::cleanUpShownToasts()
{
    try {
        const QStringList shown = readList(*m_prefs, shownToastsKey());
        if (shown.isEmpty())
            return;
        QStringList kept;
        for (const QString& id : shown)
            if (std::any_of(m_lowStockItems.cbegin(), m_lowStockItems.cend(),
                    [&id](const InventoryItem& item) { return idText(item.id) == id; }))
                kept << id;
        // The kept ids are a subset, so equal sizes mean that nothing was dropped and the write
        // can be saved.
        if (kept.size() == shown.size())
            return;
        writeList(shownToastsKey(), kept);
        inventoryLine(QStringLiteral("Cleaned up %1 shown toast entries for restocked items")
                          .arg(shown.size() - kept.size()));
    } catch (...) {
        inventoryLine(QStringLiteral("Error cleaning up shown toasts: ")
            + inventoryErrorText(std::current_exception()));
    }
}

// Shared by the notification check and the toasts, so one cooldown covers both. A toast inside it
// still appears, but silently.
void InventoryController::playNotificationSound()
{
    // Haptic feedback has no device on the desktop: those requests are left out.
    const QDateTime now = Clock::instance().now();
    if (m_lastSoundPlayedAt) {
        const qint64 secs = m_lastSoundPlayedAt->secsTo(now);
        if (secs < soundCooldownSecs) {
            // Whole minutes, rounded down: 59 seconds are logged as 0.
            inventoryLine(QStringLiteral("Sound notification on cooldown. Last played %1 minutes "
                                         "ago. Skipping sound.")
                              .arg(secs / 60));
            return;
        }
    }
    try {
        if (!m_sound)
            throw std::runtime_error("no alert sound");
        m_sound->playOnce();
        // Set only after playOnce returned, so a failed attempt does not start the cooldown.
        m_lastSoundPlayedAt = now;
        inventoryLine(QStringLiteral("Playing system notification sound"));
    } catch (...) {
        inventoryLine(QStringLiteral("Error playing notification sound: ")
            + inventoryErrorText(std::current_exception()));
    }
}

// The item is a copy because the caller's reference may point into the very list that shrinks
// below. Nothing here suspends, so the work is done when the call returns.
QCoro::Task<> InventoryController::dismissNotification(InventoryItem item)
{
    try {
        QStringList dismissed = readList(*m_prefs, dismissedKey());
        if (!dismissed.contains(idText(item.id)))
            dismissed << idText(item.id);
        // Stored before the list changes: if writing throws, the notification stays visible and
        // matches what is stored.
        writeList(dismissedKey(), dismissed);
        removeNotifications([id = item.id](const InventoryItem& i) { return i.id == id; });
        if (notificationItems().isEmpty())
            setHasNewNotifications(false);
        inventoryLine(QStringLiteral("Dismissed notification for item ") + item.name);
    } catch (...) {
        inventoryLine(QStringLiteral("Error dismissing notification: ")
            + inventoryErrorText(std::current_exception()));
    }
    co_return;
}

// Adds the visible ids to those dismissed earlier instead of replacing them, and skips duplicates.
// As above, the list is emptied only once they are stored.
QCoro::Task<> InventoryController::dismissAllNotifications()
{
    try {
        QStringList dismissed = readList(*m_prefs, dismissedKey());
        for (const InventoryItem& item : notificationItems())
            if (!dismissed.contains(idText(item.id)))
                dismissed << idText(item.id);
        writeList(dismissedKey(), dismissed);
        removeNotifications([](const InventoryItem&) { return true; });
        setHasNewNotifications(false);
        inventoryLine(QStringLiteral("Dismissed all notifications"));
    } catch (...) {
        inventoryLine(QStringLiteral("Error dismissing all notifications: ")
            + inventoryErrorText(std::current_exception()));
    }
    co_return;
}

void InventoryController::refresh()
{
    loadInventoryItems(); // runs on
}

void InventoryController::dismissRow(int row)
{
    const QList<InventoryItem>& items = notificationItems();
    // The row comes from the view and may be out of date, so one outside the list is ignored.
    if (row >= 0 && row < items.size())
        dismissNotification(items.at(row)); // runs on
}

void InventoryController::clearAll()
{
    dismissAllNotifications(); // runs on
}

// Levels are sent as text with two decimals, so a stock of 3 reads "3.00".
QVariantList InventoryController::notificationRows() const
{
    QVariantList rows;
    for (const InventoryItem& item : notificationItems())
        rows << QVariantMap { { QStringLiteral("id"), item.id }, { QStringLiteral("name"), item.name },
            { QStringLiteral("categoryName"), item.category.name },
            { QStringLiteral("currentStock"), QString::number(item.currentStockLevel(), 'f', 2) },
            { QStringLiteral("minimum"), QString::number(item.minimumLevel(), 'f', 2) } };
    return rows;
}

void InventoryController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

// Signals even if an error is already set, because the message may be a different one.
void InventoryController::fail(const QString& message)
{
    m_hasError = true;
    m_errorMessage = message;
    emit errorChanged();
}

void InventoryController::setHasNewNotifications(bool value)
{
    if (m_hasNewNotifications == value)
        return;
    m_hasNewNotifications = value;
    emit hasNewNotificationsChanged();
}

void InventoryController::setLowStockItems(QList<InventoryItem> items)
{
    m_lowStockItems = std::move(items);
    emit lowStockItemsChanged();
    // While bound, both names show the same items, so a change must be announced for both.
    if (m_notificationsBound)
        emit notificationItemsChanged();
}

void InventoryController::setOwnNotifications(QList<InventoryItem> items)
{
    m_notificationsBound = false;
    m_ownNotifications = std::move(items);
    emit notificationItemsChanged();
}

// While bound, removal shortens the low stock list itself, and the item returns to it only when a
// later load finds it low. The next load may then count it as newly low, but its stored toast mark
// still prevents a second toast.
void InventoryController::removeNotifications(
    const std::function<bool(const InventoryItem&)>& match)
{
    if (m_notificationsBound) {
        m_lowStockItems.removeIf(match);
        emit lowStockItemsChanged();
    } else {
        m_ownNotifications.removeIf(match);
    }
    emit notificationItemsChanged();
}

// A missing value or one that is not an array gives an empty list, so a first run needs no setup.
QStringList InventoryController::readList(const Preferences& prefs, const QString& key)
{
    QStringList ids;
    for (const QJsonValue& v : prefs.value(key).toArray())
        ids << v.toString();
    return ids;
}

// Turns a failed write into an exception, which the callers catch and log.
void InventoryController::writeList(const QString& key, const QStringList& ids)
{
    if (!m_prefs->setValue(key, QJsonArray::fromStringList(ids)))
        throw std::runtime_error(m_prefs->lastError().toStdString());
}
