/*
 * Loads, stages and stores the POS settings, and answers the layout questions that depend on them.
 * Loading fills the saved and staged members from Preferences; setters then change either the
 * staged copy alone or the live member and the store together. Saving writes the staged values,
 * copies them to the saved members and, if auto print changed, awaits the order feed before it
 * reports through the dialog. The coroutines can outlive the page or the controller, so they hold
 * guarded pointers or shared ownership across each suspension. Category keys are strings
 * throughout, which lets the hidden list, the saved order and the rows be matched directly.
 */
#include "PosSettingsController.h"

#include "Clock.h"
#include "CustomerDisplay.h"
#include "MqttService.h"
#include "OrderMqttHandler.h"
#include "PosSettingsKeys.h"
#include "Preferences.h"
#include "ProductsAreaKeys.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// Whole numbers become their decimal text, so an array holding "a", 7 and true yields "a" and "7";
// other kinds are dropped. A value that is no array, such as Undefined, gives an empty list.
QStringList textList(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& v : value.toArray()) {
        if (v.isString())
            out.append(v.toString());
        else if (v.isDouble())
            out.append(QString::number(v.toInteger()));
    }
    return out;
}

QString onOff(bool on)
{
    return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
}
}

PosSettingsController::PosSettingsController(Preferences& preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
{
}

PosSettingsController::~PosSettingsController() = default;

namespace {
// A stored value of another kind than its key holds cannot be read; a null
// one counts as none.
QJsonValue storedOfKind(const Preferences& p, const QString& key, QJsonValue::Type kind, const char* kindName)
{
    const QJsonValue v = p.value(key);
    if (v.isNull())
        return QJsonValue(QJsonValue::Undefined);
    // An absent value passes through as Undefined so that the callers can apply their fallback;
    // only a present value of the wrong kind throws, and _loadSettings catches it.
    if (!v.isUndefined() && v.type() != kind)
        throw std::runtime_error(
            QStringLiteral("\"%1\" is not a %2").arg(key, QLatin1String(kindName)).toStdString());
    return v;
}

bool storedFlag(const Preferences& p, const QString& key, bool fallback)
{
    const QJsonValue v = storedOfKind(p, key, QJsonValue::Bool, "flag");
    return v.isUndefined() ? fallback : v.toBool();
}

QString storedText(const Preferences& p, const QString& key, const QString& fallback = {})
{
    const QJsonValue v = storedOfKind(p, key, QJsonValue::String, "text");
    return v.isUndefined() ? fallback : v.toString();
}

qint64 storedNumber(const Preferences& p, const QString& key, qint64 fallback)
{
    // Called for its check alone: it throws on a wrong kind before getInt reads the number.
    storedOfKind(p, key, QJsonValue::Double, "number");
    return p.getInt(key, fallback);
}

QStringList storedList(const Preferences& p, const QString& key)
{
    return textList(storedOfKind(p, key, QJsonValue::Array, "list"));
}
}

// Reads the settings in a fixed order inside one try block, so the first value of a wrong kind
// ends the reading. The four group signals go out in either case, because some members may have
// changed; updated() follows only a complete read.
void PosSettingsController::_loadSettings()
{
    const Preferences& p = m_preferences;
    bool read = false;
    try {
        // The chained assignments give the saved and staged copies the same value, so a fresh load
        // leaves nothing unsaved. The value is read before either is assigned, so a throw leaves
        // both as they were.
        m_buttonStyle = m_tempButtonStyle
            = storedText(p, ProductsAreaKeys::kButtonStyle, m_buttonStyle);
        m_autoPrintKot = m_tempAutoPrintKot = storedFlag(p, PosSettingsKeys::kAutoPrint, false);
        m_aggregatorSound = m_tempAggregatorSound = storedFlag(p, PosSettingsKeys::kSound, true);
        m_dualScreen = m_tempDualScreen = storedFlag(p, PosSettingsKeys::kDualScreen, false);
        m_qrEnabled = storedFlag(p, PosSettingsKeys::kQrEnabled, false);
        m_qrPort = storedText(p, PosSettingsKeys::kQrPort);
        m_qrBaud = int(storedNumber(p, PosSettingsKeys::kQrBaud, 9600));
        // Without a stored choice the item cards are shown unless the store is a retail one.
        m_showMenuCards = m_tempShowMenuCards
            = storedFlag(p, ProductsAreaKeys::kShowMenuCards, !StoreInfoManager::isRetail());
        m_showHold = storedFlag(p, PosSettingsKeys::kHold, true);
        m_showDue = storedFlag(p, PosSettingsKeys::kDue, false);
        m_showPlaceOrder = storedFlag(p, PosSettingsKeys::kPlaceOrder, false);
        m_gridColumns = m_tempGridColumns = int(storedNumber(p, ProductsAreaKeys::kGridColumns, 0));
        m_hidden.clear();
        // Repeated keys are taken once: toggleCategoryHidden removes a single entry, so a
        // duplicate would keep a category hidden after it was switched back on.
        for (const QString& key : storedList(p, PosSettingsKeys::kHidden))
            if (!m_hidden.contains(key))
                m_hidden.append(key);
        m_layout = normalisedLayout(storedText(p, PosSettingsKeys::kLayout));
        m_order = storedList(p, PosSettingsKeys::kOrder);
        read = true;
    } catch (const std::exception& e) {
        // What was read before stays; the rest keeps its defaults.
        qWarning().noquote() << QStringLiteral("Error loading POS settings: ") + QString::fromUtf8(e.what());
    }
    emit stagedChanged();
    emit displayChanged();
    emit buttonsChanged();
    emit categoriesChanged();
    if (read)
        emit updated();
}

bool PosSettingsController::retail() const
{
    return StoreInfoManager::isRetail();
}

bool PosSettingsController::qsrMode() const
{
    return StoreInfoManager::isQsrMode();
}

// Dual screen and item cards are compared too, but their setters write both copies at once, so in
// practice a difference comes from style, auto print, sound or items per row.
bool PosSettingsController::hasUnsavedChanges() const
{
    return m_tempButtonStyle != m_buttonStyle || m_tempAutoPrintKot != m_autoPrintKot
        || m_tempAggregatorSound != m_aggregatorSound || m_tempDualScreen != m_dualScreen
        || m_tempShowMenuCards != m_showMenuCards || m_tempGridColumns != m_gridColumns;
}

void PosSettingsController::saveSettings(QObject* page)
{
    // The coroutine starts at once and runs on after the Task object is dropped, so QML gets no
    // result here; the outcome shows in the dialog.
    auto task = saveSettingsTask(QPointer<QObject>(page));
    Q_UNUSED(task);
}

// Returns false only when a store write fails. The steps depend on their order: store first, then
// the saved members, then the order feed, and the dialog last.
QCoro::Task<bool> PosSettingsController::saveSettingsTask(QPointer<QObject> page)
{
    QPointer<PosSettingsController> self(this);
    // Taken before the saved member is overwritten below; otherwise the change could no longer be
    // detected.
    const bool wasAutoPrint = m_autoPrintKot;
    const QList<QPair<QString, QJsonValue>> writes {
        { ProductsAreaKeys::kButtonStyle, m_tempButtonStyle },
        { PosSettingsKeys::kAutoPrint, m_tempAutoPrintKot },
        { PosSettingsKeys::kSound, m_tempAggregatorSound },
        { PosSettingsKeys::kDualScreen, m_tempDualScreen },
        { ProductsAreaKeys::kGridColumns, double(m_tempGridColumns) },
    };
    // The first failure ends the save. Writes made before it have already reached Preferences, but
    // the saved members are untouched, so hasUnsavedChanges still reports the edits and a further
    // save goes through the whole list again.
    for (const auto& [key, value] : writes) {
        if (!m_preferences.setValue(key, value)) {
            qWarning().noquote() << QStringLiteral("Error saving POS settings: ")
                    + m_preferences.lastError();
            if (page)
                setDialog(QStringLiteral("Error"),
                    QStringLiteral("Failed to save settings. Please try again."));
            co_return false;
        }
    }
    m_buttonStyle = m_tempButtonStyle;
    m_autoPrintKot = m_tempAutoPrintKot;
    m_aggregatorSound = m_tempAggregatorSound;
    m_dualScreen = m_tempDualScreen;
    m_gridColumns = m_tempGridColumns;
    // The staged values are the same as before, but hasUnsavedChanges shares this signal and has
    // to be read again.
    emit stagedChanged();
    if (wasAutoPrint != m_tempAutoPrintKot)
        co_await _handleAutoPrintChange(m_tempAutoPrintKot);
    // The controller may have been destroyed during the await, so no member may be touched before
    // this check. The result is still true because the values are stored.
    if (!self)
        co_return true;
    // The page can close during the await as well; the save then ends without a dialog.
    if (page) {
        const QStringList lines {
            QStringLiteral("POS settings have been saved successfully."),
            QString(),
            QStringLiteral("• Menu style: ")
                + (shouldShowImages() ? QStringLiteral("With Image") : QStringLiteral("Without Image")),
            QStringLiteral("• Auto Print: ") + onOff(m_autoPrintKot),
            QStringLiteral("• Order Sound: ") + onOff(m_aggregatorSound),
            QStringLiteral("• Dual Screen: ") + onOff(m_dualScreen),
            QStringLiteral("• Items Per Row: ")
                + (m_gridColumns == 0 ? QStringLiteral("Auto") : QString::number(m_gridColumns)),
            QString(),
            QStringLiteral("Changes will take effect immediately."),
        };
        setDialog(QStringLiteral("Settings Saved"), lines.join(QLatin1Char('\n')));
    }
    co_return true;
}

// The save task calls this after its writes, so the stored auto print flag already has the new
// value. Without a registered handler there is nothing to switch, and the call only logs.
QCoro::Task<> PosSettingsController::_handleAutoPrintChange(bool enabled)
{
    auto* handler = registry().find<OrderMqttHandler>();
    if (!handler) {
        qInfo().noquote() << "[PosSettings] Order feed not started; the auto print change applies at the next login";
        co_return;
    }
    QPointer<OrderMqttHandler> guard(handler);
    if (enabled) {
        qInfo().noquote() << "[PosSettings] Primary Print Terminal on: subscribing to the order topic";
        co_await guard->subscribeToOrdersIfEnabled();
    } else {
        qInfo().noquote() << "[PosSettings] Primary Print Terminal off: unsubscribing from the order topic";
        co_await guard->unsubscribeFromOrders();
    }
}

void PosSettingsController::setDialog(const QString& title, const QString& text)
{
    m_dialogTitle = title;
    m_dialogText = text;
    emit dialogChanged();
}

void PosSettingsController::closeDialog()
{
    // An empty title means that no dialog is open, so closing twice emits no second signal.
    if (m_dialogTitle.isEmpty())
        return;
    m_dialogTitle.clear();
    m_dialogText.clear();
    emit dialogChanged();
}

void PosSettingsController::setTempButtonStyle(const QString& style)
{
    // Only the staged copy changes here; the saved style, which shouldShowImages reads, waits for
    // saveSettings.
    m_tempButtonStyle = style;
    emit stagedChanged();
}

void PosSettingsController::setTempAutoPrintKot(bool on)
{
    m_tempAutoPrintKot = on;
    emit stagedChanged();
}

void PosSettingsController::setTempAggregatorSound(bool on)
{
    m_tempAggregatorSound = on;
    emit stagedChanged();
}

void PosSettingsController::setTempGridColumns(int columns)
{
    m_tempGridColumns = columns;
    emit stagedChanged();
}

// A failed write is logged and not undone: the setters have changed their member before calling
// this, so the running controller keeps the new value.
void PosSettingsController::store(const QString& key, const QJsonValue& value, const QString& failureLine)
{
    if (!m_preferences.setValue(key, value))
        qWarning().noquote() << failureLine + m_preferences.lastError();
}

void PosSettingsController::setTempDualScreen(bool on)
{
    // Both copies are set together, so this switch takes effect without saveSettings and does not
    // count as an unsaved change.
    m_tempDualScreen = m_dualScreen = on;
    emit stagedChanged();
    if (m_preferences.setBool(PosSettingsKeys::kDualScreen, on))
        qInfo().noquote() << QStringLiteral("Dual screen mode auto-saved: ") + (on ? "true" : "false");
    else
        qWarning().noquote() << QStringLiteral("Error saving dual screen setting: ") + m_preferences.lastError();
}

void PosSettingsController::setTempShowMenuCards(bool on)
{
    m_tempShowMenuCards = m_showMenuCards = on;
    emit stagedChanged();
    store(ProductsAreaKeys::kShowMenuCards, on,
        QStringLiteral("Error saving show_menu_cards setting: "));
    // Emitted after the write, so a listener that reads the store finds the new value there.
    emit updated();
}

void PosSettingsController::setShowHoldButton(bool on)
{
    m_showHold = on;
    // The signal precedes the write, here and in the button, QR and category setters below. A
    // directly connected slot should therefore take the value from the controller and not from the
    // store.
    emit buttonsChanged();
    store(PosSettingsKeys::kHold, on, QStringLiteral("Error saving show_hold_button setting: "));
}

void PosSettingsController::setShowDueButton(bool on)
{
    m_showDue = on;
    emit buttonsChanged();
    store(PosSettingsKeys::kDue, on, QStringLiteral("Error saving show_due_button setting: "));
}

void PosSettingsController::setShowPlaceOrderButton(bool on)
{
    m_showPlaceOrder = on;
    emit buttonsChanged();
    store(PosSettingsKeys::kPlaceOrder, on, QStringLiteral("Error saving show_place_order_button setting: "));
}

void PosSettingsController::setQrDisplayEnabled(bool on)
{
    m_qrEnabled = on;
    emit displayChanged();
    store(PosSettingsKeys::kQrEnabled, on, QStringLiteral("Error saving QR display setting: "));
}

void PosSettingsController::setQrDisplayPort(const QString& port)
{
    m_qrPort = port;
    emit displayChanged();
    store(PosSettingsKeys::kQrPort, port, QStringLiteral("Error saving QR display setting: "));
}

void PosSettingsController::setQrDisplayBaud(int baud)
{
    m_qrBaud = baud;
    emit displayChanged();
    store(PosSettingsKeys::kQrBaud, double(baud), QStringLiteral("Error saving QR display setting: "));
}

// Unknown and empty texts become "vertical". Loading and setCategoryLayout both pass through here,
// so m_layout is one of four known words.
QString PosSettingsController::normalisedLayout(const QString& layout)
{
    if (layout == QLatin1String("horizontal") || layout == QLatin1String("both")
        || layout == QLatin1String("auto"))
        return layout;
    return QStringLiteral("vertical");
}

bool PosSettingsController::showVerticalCategories() const
{
    // False for "auto", as is its horizontal counterpart; that layout is decided by
    // resolveCategoryLayout, which knows the width.
    return m_layout == QLatin1String("vertical") || m_layout == QLatin1String("both");
}

bool PosSettingsController::showHorizontalCategories() const
{
    return m_layout == QLatin1String("horizontal") || m_layout == QLatin1String("both");
}

PosSettingsController::Bars PosSettingsController::resolveCategoryLayout(int count, double width) const
{
    // Auto shows only the horizontal bar below a width of 1000, whatever the count. From 1000 on
    // the vertical bar is shown, and the horizontal one joins it above 12 categories: 12 give
    // vertical alone, 13 give both.
    if (isAutoCategoryLayout())
        return width < 1000 ? Bars { true, false } : Bars { count > 12, true };
    return { showHorizontalCategories(), showVerticalCategories() };
}

QString PosSettingsController::categoryLayoutSummary() const
{
    QString layout;
    if (isAutoCategoryLayout())
        layout = QStringLiteral("Auto");
    else if (showHorizontalCategories() && showVerticalCategories())
        layout = QStringLiteral("Horizontal + Vertical");
    else if (showHorizontalCategories())
        layout = QStringLiteral("Horizontal");
    else
        layout = QStringLiteral("Vertical");
    return layout + QStringLiteral(" · ")
        + (m_order.isEmpty() ? QStringLiteral("Default order") : QStringLiteral("Custom order"));
}

void PosSettingsController::setCategoryLayout(const QString& layout)
{
    m_layout = normalisedLayout(layout);
    emit categoriesChanged();
    store(PosSettingsKeys::kLayout, m_layout, QStringLiteral("Error saving pos_category_layout setting: "));
}

// Returns indices into the caller's list, not keys. With the saved order "5", "2" and items keyed
// "2", "7", "5" the result is 2, 0, 1: the named items in saved order, then the rest as they came.
// Saved keys that match no item have no effect.
QList<int> PosSettingsController::orderedPositions(
    qsizetype count, const std::function<QString(int)>& keyOf) const
{
    QHash<QString, int> position;
    for (int i = 0; i < m_order.size(); ++i)
        position.insert(m_order.at(i), i); // a key listed twice keeps its later index
    QList<int> named;
    QList<int> rest;
    for (int i = 0; i < count; ++i)
        (position.contains(keyOf(i)) ? named : rest).append(i);
    // Items sharing a key compare equal, and the stable sort keeps them in their incoming order.
    std::stable_sort(named.begin(), named.end(),
        [&](int a, int b) { return position.value(keyOf(a)) < position.value(keyOf(b)); });
    return named + rest;
}

void PosSettingsController::saveCategoryOrder(const QStringList& keys)
{
    // The list is taken as given; an empty one means the default order.
    m_order = keys;
    emit categoriesChanged();
    store(PosSettingsKeys::kOrder, QJsonArray::fromStringList(keys), QStringLiteral("Error saving pos_category_order setting: "));
}

void PosSettingsController::toggleCategoryHidden(const QString& key)
{
    // removeOne tells whether the key was there, so one call both tests and unhides; a key not
    // found is added and becomes hidden.
    if (!m_hidden.removeOne(key))
        m_hidden.append(key);
    emit categoriesChanged();
    store(PosSettingsKeys::kHidden, QJsonArray::fromStringList(m_hidden),
        QStringLiteral("Error saving hidden_category_ids setting: "));
}

QStringList PosSettingsController::availablePorts() const
{
    return m_portLister ? m_portLister() : QStringList {};
}

void PosSettingsController::loadCategoryRows()
{
    if (!m_categoryReader)
        return;
    // Each call takes a new number, which makes earlier reads stale. If read 1 finishes after read
    // 2 has started, it finds 2 in the member and drops its rows.
    const quint64 read = ++m_categoryRead;
    m_categoriesLoading = true;
    emit categoryRowsChanged();
    QPointer<PosSettingsController> self(this);
    const auto reader = m_categoryReader;
    // The lambda captures nothing and takes its values as parameters, because parameters are kept
    // in the coroutine's frame while captures would vanish with the lambda when this method
    // returns.
    auto run = [](QPointer<PosSettingsController> self, decltype(reader) reader, quint64 read) -> QCoro::Task<> {
        QList<CategoryRow> rows = co_await reader();
        // A stale read also leaves the loading flag alone, since the newer read is the one that
        // will clear it.
        if (!self || read != self->m_categoryRead)
            co_return;
        // Rows with id 0 are left out of the list.
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](const CategoryRow& r) { return r.id == 0; }),
            rows.end());
        std::stable_sort(rows.begin(), rows.end(),
            [](const CategoryRow& a, const CategoryRow& b) { return a.sortOrder < b.sortOrder; });
        QVariantList out;
        // The id becomes decimal text, the form in which textList yields numeric keys, so a row
        // can be matched against the hidden list and the saved order.
        for (const CategoryRow& r : rows)
            out.append(QVariantMap { { QStringLiteral("key"), QString::number(r.id) },
                { QStringLiteral("name"), r.name } });
        self->m_categoryRows = out;
        self->m_categoriesLoading = false;
        emit self->categoryRowsChanged();
    };
    auto task = run(self, reader, read);
}

void PosSettingsController::showTestScreen()
{
    auto task = runTestScreen();
    Q_UNUSED(task);
}

QCoro::Task<> PosSettingsController::runTestScreen()
{
    // The local shared pointer keeps the display alive through the awaits, and no member is used
    // after them, so the controller may go away meanwhile.
    std::shared_ptr<CustomerDisplay> display = m_display;
    if (!display)
        co_return;
    // The hold spans the payment screen and the wait, and is released before the display is
    // cleared.
    display->holdForPayment();
    co_await display->showPayment(QStringLiteral("100.00"),
        QStringLiteral("This is a test of the customer display."), QStringLiteral("TEST"),
        QStringLiteral("https://pay.example.com/test-payment"));
    co_await Clock::instance().sleep(kTestScreenMs);
    display->releasePayment();
    co_await display->clear();
}

int PosSettingsController::columnsFor(double gridWidth, int columns, bool withImages)
{
    constexpr double spacing = 12;
    // At least 90 of width for each column, within 1 to 12: a width of 800 allows 8, so a chosen
    // 10 becomes 8.
    const int limit = std::clamp(int(std::floor(gridWidth / 90)), 1, 12);
    if (columns >= 1)
        return std::min(columns, limit);
    const double widest = withImages ? 180 : 150;
    // The smallest n whose tiles stay within the widest size, counting n - 1 gaps. With images a
    // width of 800 gives 812 / 192 = 4.2, so 5 columns of about 150; without images it gives 812 /
    // 162, so 6. Past 2292 with images the cap of 12 wins and tiles grow beyond 180.
    const int fit = int(std::ceil((gridWidth + spacing) / (widest + spacing)));
    return std::clamp(fit, 1, limit);
}
