/*
 * Keeps the state behind the printer settings screen and turns its actions into calls on the
 * printer provider. Each card is a map built fresh from the provider's list, and an edit goes back
 * as a changed copy of that printer, so the provider stays the one holder of printer data. The
 * invokable actions start coroutines and return before these finish, so results reach the screen
 * by signals and the shared notice. Controller and provider may be destroyed during a wait, which
 * is why the coroutines hold QPointers and test them before going on. The tray is stored by
 * setTray() and only subscribed to by openTray().
 */
#include "PrinterSettingsController.h"

#include "AddPrinterController.h"
#include "ApiService.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "Clock.h"
#include "PrinterManager.h"
#include "PrinterProvider.h"
#include "PrinterStorage.h"
#include "SystemTray.h"

#include <QDebug>
#include <QJsonArray>

namespace {

void settingsLog(const QString& text)
{
    qInfo().noquote() << QStringLiteral("[PrinterSettings] ") + text;
}

struct PurposeLook {
    const char* label;
    const char* color;
};

// There is no default case, so a compiler can warn when a new purpose is added. The custom case
// leaves the switch and shares the last return with values outside the enum.
PurposeLook lookOf(PrinterPurpose purpose)
{
    switch (purpose) {
    case PrinterPurpose::receipt: return { "Receipt", "#1E88E5" };
    case PrinterPurpose::kot: return { "KOT", "#FB8C00" };
    case PrinterPurpose::bar: return { "Bar", "#8E24AA" };
    case PrinterPurpose::bakery: return { "Bakery", "#FFA000" };
    case PrinterPurpose::label: return { "Label", "#FF6B35" };
    case PrinterPurpose::custom: break;
    }
    return { "Custom", "#616161" };
}

} // namespace

// A null provider is accepted: the card list is then empty and the actions find no printer. The
// retail flag is read once here, so a changed outlet type needs a new controller.
PrinterSettingsController::PrinterSettingsController(
    PrinterProvider* provider, bool retail, KitchenFetch kitchens, QObject* parent)
    : QObject(parent)
    , m_provider(provider)
    , m_retail(retail)
    , m_fetchKitchens(std::move(kitchens))
{
    if (provider)
        connect(provider, &PrinterProvider::connectedPrintersChanged, this,
            &PrinterSettingsController::printersChanged);
    // The screen's drawer is always bound to one, never null.
    newAddPrinterDrawer();
}

PrinterSettingsController* PrinterSettingsController::forApplication(QObject* parent)
{
    auto* controller = new PrinterSettingsController(ServiceRegistry::instance().find<PrinterProvider>(),
        isRetailOutlet(StoreInfoManager::outletType()), &PrinterSettingsController::fetchKitchens,
        parent);
    // This only stores the tray and the callback; the press subscription begins with open() or
    // openTray().
    controller->setTray(SystemTray::forApplication(), &SystemTray::showApplicationWindow);
    return controller;
}

// A missing client is answered as a failed response, not an exception, so loadKitchens() handles
// it in the same branch as a refused request.
QCoro::Task<ApiResponse> PrinterSettingsController::fetchKitchens()
{
    const ApiService* api = ServiceRegistry::instance().find<ApiService>();
    if (!api)
        co_return ApiResponse { false, QStringLiteral("Failed to fetch kitchens") };
    const ApiResponse answer = co_await api->getKitchens();
    co_return answer;
}

// The input is lowercased before the lookup, so entries in the list must be lower case. An empty
// or unknown type counts as not retail.
bool PrinterSettingsController::isRetailOutlet(const QString& outletType)
{
    static const QStringList retailTypes { "salon", "apparel", "dry_fruit_shop", "grocery_store",
        "electronics_store" };
    return retailTypes.contains(outletType.toLower());
}

// The custom purpose stands for receipt and KOT together. Ticking "receipt" on a kot printer gives
// custom, and unticking it again gives kot. Bar, bakery and label count as neither, so ticking
// "kot" on a bar printer makes it kot. A type other than "receipt" is handled as the KOT tick.
PrinterPurpose PrinterSettingsController::purposeAfterTick(
    PrinterPurpose purpose, const QString& type, bool ticked)
{
    const bool receipt = purpose == PrinterPurpose::receipt || purpose == PrinterPurpose::custom;
    const bool kot = purpose == PrinterPurpose::kot || purpose == PrinterPurpose::custom;
    if (type == QLatin1String("receipt")) {
        if (ticked)
            return kot ? PrinterPurpose::custom : PrinterPurpose::receipt;
        // Unticking the only print type leaves it in place: a receipt printer stays receipt, so
        // the result is never a printer without a type.
        return kot ? PrinterPurpose::kot : PrinterPurpose::receipt;
    }
    if (ticked)
        return receipt ? PrinterPurpose::custom : PrinterPurpose::kot;
    return receipt ? PrinterPurpose::receipt : PrinterPurpose::kot;
}

QVariantList PrinterSettingsController::printers() const
{
    QVariantList list;
    if (!m_provider)
        return list;
    for (const ThermalPrinter& p : m_provider->connectedPrinters()) {
        // The stored JSON fields come first and the display keys are added over them, so a key of
        // the same name takes the value set here.
        QVariantMap card = p.toJson().toVariantMap();
        const PurposeLook look = lookOf(p.purpose);
        card.insert(QStringLiteral("purposeLabel"), QLatin1String(look.label));
        card.insert(QStringLiteral("purposeColor"), QLatin1String(look.color));
        card.insert(QStringLiteral("receiptTicked"),
            p.purpose == PrinterPurpose::receipt || p.purpose == PrinterPurpose::custom);
        card.insert(QStringLiteral("kotTicked"), p.purpose == PrinterPurpose::kot || p.purpose == PrinterPurpose::custom);
        // Only the plain kot purpose shows the kitchen choice; a custom printer has its KOT tick
        // set but no kitchen choice.
        card.insert(QStringLiteral("showKitchen"), !m_retail && p.purpose == PrinterPurpose::kot);
        card.insert(QStringLiteral("kitchen"), p.kitchenName.value_or(QString()));
        card.insert(QStringLiteral("paperMm"), p.paperSize == PaperSize::mm58 ? 58 : 80);
        // 48 is only what the card shows for a printer without a stored width. setPrintWidth()
        // relies on this when it clears the width.
        card.insert(QStringLiteral("width"), p.charsPerLine.value_or(48));
        card.insert(QStringLiteral("address"), p.address.value_or(QString()));
        card.insert(QStringLiteral("kind"), connectionTypeName(p.connectionType));
        card.insert(QStringLiteral("testPrinting"), m_testPrinting.contains(p.id));
        list.append(card);
    }
    return list;
}

QStringList PrinterSettingsController::kitchenNames() const
{
    // The leading empty name is the value for "no kitchen" that setKitchen() understands. It also
    // keeps each index equal to the one in kitchenOptions(): kitchens Grill and Oven give "",
    // "Grill", "Oven".
    QStringList names { QString() };
    for (const QVariant& kitchen : m_kitchens)
        names.append(kitchen.toMap().value(QStringLiteral("name")).toString());
    return names;
}

QStringList PrinterSettingsController::kitchenOptions() const
{
    QStringList options = kitchenNames();
    // first() needs a list that is not empty, which the leading entry of kitchenNames() ensures
    // even before any kitchen is loaded.
    options.first() = QStringLiteral("None (All Orders)");
    return options;
}

// Returns a copy, so a coroutine can keep using it after a wait even if the provider has reloaded
// its list.
std::optional<ThermalPrinter> PrinterSettingsController::printer(const QString& id) const
{
    if (!m_provider)
        return std::nullopt;
    for (const ThermalPrinter& p : m_provider->connectedPrinters()) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

AddPrinterController* PrinterSettingsController::newAddPrinterDrawer()
{
    // deleteLater() lets the old drawer finish a handler that may still be running. The new one is
    // in place before the signal, so the screen reads the replacement at once.
    if (m_drawer)
        m_drawer->deleteLater();
    auto* drawer = new AddPrinterController(m_provider, this);
    m_drawer = drawer;
    connect(drawer, &AddPrinterController::printerAdded, this, &PrinterSettingsController::printersChanged);
    // Its outcome shows in the screen's notice, which outlives the drawer.
    connect(drawer->notice(), &TimedNotice::changed, this, [this, drawer] {
        // The drawer's notice also reports changes while it is not shown; copying those would put
        // up an old message again.
        if (drawer->notice()->shown())
            m_notice.show(drawer->notice()->success(), drawer->notice()->text());
    });
    emit addPrinterDrawerChanged();
    return drawer;
}

void PrinterSettingsController::setTray(SystemTray* tray, WindowShow showWindow)
{
    // The old subscription must end before the tray is swapped, or openTray() would take it for
    // the new tray's and return early.
    close();
    m_tray = tray;
    m_showWindow = std::move(showWindow);
}

// The two loads are started without being awaited, so they overlap and this returns before either
// is sure to be done.
void PrinterSettingsController::open()
{
    refresh();
    loadKitchens();
    openTray();
}

void PrinterSettingsController::openTray()
{
    // A live subscription makes a second call do nothing, so one press does not raise the window
    // twice.
    if (!m_tray || m_trayPresses)
        return;
    m_trayPresses = connect(m_tray, &SystemTray::leftPressed, this, [this] {
        const QString error = m_showWindow ? m_showWindow() : QStringLiteral("no window to show");
        if (!error.isEmpty())
            settingsLog(QStringLiteral("Tray: could not show the window: ") + error);
    });
    QString error = m_tray->setIcon(QStringLiteral("assets/images/icons/app_icon.ico"));
    // The tooltip is tried only after the icon was set, and the first error is the one logged.
    if (error.isEmpty())
        error = m_tray->setToolTip(QStringLiteral("POS Agent"));
    if (!error.isEmpty())
        settingsLog(QStringLiteral("Tray: ") + error);
}

void PrinterSettingsController::close()
{
    disconnect(m_trayPresses);
    // Clearing the handle makes trayOpen() false and lets a later openTray() subscribe again.
    m_trayPresses = {};
}

QCoro::Task<> PrinterSettingsController::refresh()
{
    if (!m_provider)
        co_return;
    // After the first wait only this local pointer is used, no member, so the coroutine can run to
    // its end even when the controller is gone.
    QPointer<PrinterProvider> provider = m_provider;
    co_await provider->loadSavedSettings();
    if (provider)
        co_await provider->loadPrintersByPurpose();
    if (provider)
        co_await provider->loadKotPrintSettings();
    settingsLog(QStringLiteral("%1 printer(s) configured").arg(provider ? provider->connectedPrinters().size() : 0));
}

// A failed or unreadable answer keeps the kitchens already loaded. The loading flag is raised and
// lowered with the same signal that announces the list.
QCoro::Task<> PrinterSettingsController::loadKitchens()
{
    if (m_retail || !m_fetchKitchens)
        co_return;
    QPointer<PrinterSettingsController> self(this);
    m_loadingKitchens = true;
    emit kitchensChanged();
    QCoro::Task<ApiResponse> fetch = m_fetchKitchens();
    const ApiResponse answer = co_await std::move(fetch);
    if (!self)
        co_return;
    const bool hasData = answer.data && !answer.data->isNull() && !answer.data->isUndefined();
    if (!answer.success || !hasData) {
        settingsLog(QStringLiteral("Kitchens not loaded: ") + answer.message);
    } else {
        QJsonValue list = *answer.data;
        if (list.isObject()) {
            const QJsonObject data = list.toObject();
            // The list may be the answer itself or sit under "kitchens" or, failing that, "data".
            // An object with neither key gives an undefined value, which counts as an empty list
            // and clears the kitchens.
            list = data.contains(QLatin1String("kitchens")) ? data.value(QLatin1String("kitchens"))
                                                            : data.value(QLatin1String("data"));
        }
        bool readable = list.isArray() || list.isUndefined();
        QVariantList kitchens;
        for (const QJsonValue& kitchen : list.toArray()) {
            if (!kitchen.isObject()) {
                // One entry that is not an object rejects the whole list, so a half-read set never
                // replaces the old one.
                readable = false;
                break;
            }
            kitchens.append(kitchen.toObject().toVariantMap());
        }
        if (readable)
            m_kitchens = kitchens;
        else
            settingsLog(QStringLiteral("Kitchens in an unexpected format"));
    }
    m_loadingKitchens = false;
    emit kitchensChanged();
}

// The edit gets a copy of the printer as it is now and returns the version to store. An unknown id
// gives false without a notice.
QCoro::Task<bool> PrinterSettingsController::change(
    QString id, std::function<ThermalPrinter(ThermalPrinter)> edit)
{
    const std::optional<ThermalPrinter> current = printer(id);
    if (!current || !m_provider)
        co_return false;
    QPointer<PrinterSettingsController> self(this);
    const bool stored = co_await m_provider->updatePrinterConfig(edit(*current));
    if (!self)
        co_return stored;
    if (!stored)
        m_notice.show(false, QStringLiteral("Failed to save printer settings"));
    // Sent after a failure too, so the cards are read again from the provider instead of keeping
    // the refused choice.
    emit printersChanged();
    co_return stored;
}

void PrinterSettingsController::setPrintType(const QString& id, const QString& type, bool ticked)
{
    change(id, [type, ticked](ThermalPrinter p) {
        return p.copyWith({ .purpose = purposeAfterTick(p.purpose, type, ticked) });
    });
}

void PrinterSettingsController::setKitchen(const QString& id, const QString& kitchen)
{
    change(id, [kitchen](ThermalPrinter p) {
        // Empty text is the name that goes with "None (All Orders)" and is stored as no kitchen at
        // all.
        p.kitchenName = kitchen.isEmpty() ? std::nullopt : std::optional<QString>(kitchen);
        return p;
    });
}

void PrinterSettingsController::setPaperSize(const QString& id, int millimetres)
{
    if (millimetres != 58 && millimetres != 80)
        return;
    change(id, [millimetres](ThermalPrinter p) {
        return p.copyWith({ .paperSize = millimetres == 58 ? PaperSize::mm58 : PaperSize::mm80 });
    });
}

void PrinterSettingsController::setPrintWidth(const QString& id, int charsPerLine)
{
    change(id, [charsPerLine](ThermalPrinter p) {
        // Only 42 and 44 are stored. Any other width, 48 for example, removes the stored value and
        // the card falls back to 48.
        if (charsPerLine == 44 || charsPerLine == 42)
            return p.copyWith({ .charsPerLine = charsPerLine });
        return p.copyWith({ .clearCharsPerLine = true });
    });
}

void PrinterSettingsController::save(const QString& id)
{
    saveTask(id);
}

// Updates the provider's configuration first and saves only if that worked. Both calls get the
// copy taken at the start. One notice at the end covers an unknown id, a failed update and a
// failed save alike.
QCoro::Task<> PrinterSettingsController::saveTask(QString id)
{
    const std::optional<ThermalPrinter> current = printer(id);
    QPointer<PrinterSettingsController> self(this);
    bool ok = current && m_provider;
    if (ok) {
        QPointer<PrinterProvider> provider = m_provider;
        const bool updated = co_await provider->updatePrinterConfig(*current);
        ok = updated && provider;
        if (ok) {
            QCoro::Task<bool> saving = provider->savePrinterSettings(*current);
            const bool saved = co_await std::move(saving);
            ok = saved;
        }
    }
    if (self)
        self->m_notice.show(ok,
            ok ? QStringLiteral("Printer settings saved successfully")
               : QStringLiteral("Failed to save printer settings"));
}

void PrinterSettingsController::testPrint(const QString& id)
{
    testPrintTask(id);
}

QCoro::Task<> PrinterSettingsController::testPrintTask(QString id)
{
    const std::optional<ThermalPrinter> current = printer(id);
    // An id in m_testPrinting has a test print under way, so a second press is dropped until the
    // first one ends.
    if (!current || !m_provider || m_testPrinting.contains(id))
        co_return;
    QPointer<PrinterSettingsController> self(this);
    m_testPrinting.insert(id);
    emit printersChanged();
    QPointer<PrinterProvider> provider = m_provider;
    const PrintResult result = co_await provider->printTestReceipt(*current);
    if (!self)
        co_return;
    // The id leaves the set before the signal, because printers() reads the set to fill the card's
    // testPrinting flag.
    m_testPrinting.remove(id);
    emit printersChanged();
    m_notice.show(result.success,
        result.success ? QStringLiteral("Test print completed successfully") : result.message);
}

void PrinterSettingsController::disconnectPrinter(const QString& id)
{
    disconnectTask(id);
}

void PrinterSettingsController::askDisconnect(const QString& id)
{
    // Asking for a different printer replaces the pending question; asking again for the same one
    // sends no signal.
    if (!printer(id) || id == m_removalId)
        return;
    m_removalId = id;
    emit removalChanged();
}

void PrinterSettingsController::confirmDisconnect()
{
    // The id is copied first because cancelDisconnect() clears the member.
    const QString id = m_removalId;
    cancelDisconnect();
    if (!id.isEmpty())
        disconnectPrinter(id);
}

void PrinterSettingsController::cancelDisconnect()
{
    if (m_removalId.isEmpty())
        return;
    m_removalId.clear();
    emit removalChanged();
}

QString PrinterSettingsController::removalName() const
{
    const std::optional<ThermalPrinter> asked = printer(m_removalId);
    return asked ? asked->deviceName : QString();
}

// The printer is disconnected, then removed from storage, then the provider reloads so that its
// list follows. Success shows no notice.
QCoro::Task<> PrinterSettingsController::disconnectTask(QString id)
{
    const std::optional<ThermalPrinter> current = printer(id);
    if (!current || !m_provider)
        co_return;
    QPointer<PrinterSettingsController> self(this);
    QPointer<PrinterProvider> provider = m_provider;
    try {
        co_await provider->disconnectPrinter(*current);
        const BoxStatus removed = PrinterStorage::create()->removeConnectedPrinter(id);
        // A failed removal is raised as an exception so that it ends in the same notice as an
        // error thrown by the provider, and the reload is skipped.
        if (!removed)
            throw std::runtime_error(removed.error.toStdString());
        if (provider)
            co_await provider->loadPrintersByPurpose();
    } catch (const std::exception& e) {
        if (self)
            self->m_notice.show(false, QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
}
