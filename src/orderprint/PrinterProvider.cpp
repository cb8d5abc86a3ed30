/*
 * Keeps the screens' copy of the printer state and passes printer work on to the print manager,
 * which reports back through events. startSequence brings the manager up first, then connects
 * handlePrinterEvent, loads the saved settings and fills the printer lists; init lets callers wait
 * for that. m_connected holds the configured printers and m_byPurpose the same saved records split
 * by purpose, both filled by loadPrintersByPurpose. Many methods are coroutines, so the provider
 * can be gone after a co_await; code that touches members afterwards first checks a QPointer to
 * itself.
 */
#include "PrinterProvider.h"

#include "PrinterManager.h"
#include "PrinterService.h"
#include "Preferences.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace {

void providerLog(const QString& text)
{
    qInfo().noquote() << QStringLiteral("[PrinterProvider] ") + text;
}

QString what(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The purposes that get a list in m_byPurpose. A saved printer whose purpose is missing here would
// show up in m_connected but in no purpose list, so getDefaultPrinter could not find it.
const QList<PrinterPurpose> kPurposes { PrinterPurpose::receipt, PrinterPurpose::kot,
    PrinterPurpose::bar, PrinterPurpose::bakery, PrinterPurpose::label, PrinterPurpose::custom };

// Goes through JSON so that QML receives plain maps it can read by key.
QVariantList asList(const QList<ThermalPrinter>& printers)
{
    QVariantList list;
    for (const ThermalPrinter& printer : printers)
        list.append(printer.toJson().toVariantMap());
    return list;
}

bool listed(const QList<ThermalPrinter>& printers, const QString& id)
{
    return std::any_of(printers.begin(), printers.end(),
        [&](const ThermalPrinter& p) { return p.id == id; });
}

} // namespace

// The manager is borrowed and must outlive the provider. The service gets this pointer while the
// provider is still being built, which works because its constructor only stores it.
PrinterProvider::PrinterProvider(PrinterManager* manager, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_printerService(std::make_unique<PrinterService>(this))
{
}

// Defined here because the header only forward-declares PrinterService, and unique_ptr needs the
// complete type to delete it.
PrinterProvider::~PrinterProvider() = default;

void PrinterProvider::onInit()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. Nobody awaits it here, so startSequence has to deal with its own exceptions.
    startSequence();
}

void PrinterProvider::onClose()
{
    providerLog(QStringLiteral("PrinterProvider disposing"));
}

QCoro::Task<> PrinterProvider::init()
{
    // Three cases: not started, so this call runs the sequence itself; finished, so it returns at
    // once; still running, so it queues a waiter that startSequence releases at its end. The
    // waiter is shared, so it lives as long as either side needs it.
    if (!m_started) {
        co_await startSequence();
        co_return;
    }
    if (m_startDone)
        co_return;
    auto done = std::make_shared<Settle<bool>>();
    m_startWaiters.append(done);
    co_await *done;
}

QCoro::Task<> PrinterProvider::startSequence()
{
    // Set before the first wait, so that an init() arriving meanwhile queues up instead of
    // starting a second sequence.
    m_started = true;
    QPointer<PrinterProvider> self(this);
    try {
        co_await m_manager->initialize();
        // The provider may have been destroyed during the wait. Each wait below needs the same
        // check before a member is touched.
        if (!self)
            co_return;
        // Connected only after the manager is initialised, so its events do not reach this object
        // earlier. UniqueConnection keeps a repeated start from handling each event twice.
        connect(m_manager, &PrinterManager::printerEvent, this, &PrinterProvider::handlePrinterEvent,
            Qt::UniqueConnection);
        m_discovered.clear();
        emit discoveredPrintersChanged();
        setConnected({});
        m_enableKitchenPrints = m_kotWithQr = true;
        co_await loadSavedSettings();
        if (!self)
            co_return;
        // A fallback: loadPrintersByPurpose normally replaces this list with the saved printers,
        // but it catches its own errors, and when its storage read throws, the manager's list
        // stays in place.
        setConnected(m_manager->connectedPrinters());
        co_await loadPrintersByPurpose();
        if (!self)
            co_return;
        logPrinterStatus();
    } catch (const std::exception& e) {
        providerLog(QStringLiteral("Printer start failed: ") + what(e));
    }
    if (!self)
        co_return;
    // Reached after a failed start too, since the catch above only logs. Waiters are released
    // either way, so a return from init() does not prove that a printer is ready.
    m_startDone = true;
    // The waiters are moved out of the member first, so the loop runs on its own list and touches
    // no member while it wakes them.
    for (const auto& waiter : std::exchange(m_startWaiters, {}))
        waiter->set(true);
}

QCoro::Task<> PrinterProvider::loadSavedSettings()
{
    QPointer<PrinterProvider> self(this);
    try {
        // Without a storage the paper size keeps its current value, 80 mm by default.
        if (PrinterStorage* storage = m_manager->storage()) {
            m_paperSize = storage->getPaperSize();
            emit paperSizeChanged();
        }
        const Preferences& prefs = Preferences::instance();
        // Both switches count as on until a value has been stored. The screens hear of them before
        // the manager does, as the signal goes out ahead of the waits.
        m_enableKitchenPrints = prefs.getBool(keyKotEnabled, true);
        m_kotWithQr = prefs.getBool(keyKotWithQr, true);
        emit kotSwitchesChanged();
        co_await m_manager->setEnableKot(m_enableKitchenPrints);
        if (!self)
            co_return;
        co_await m_manager->setKotWithQr(m_kotWithQr);
    } catch (const std::exception& e) {
        providerLog(QStringLiteral("Error loading saved settings: ") + what(e));
    }
}

QCoro::Task<> PrinterProvider::loadKotPrintSettings()
{
    QPointer<PrinterProvider> self(this);
    try {
        m_enableKitchenPrints = Preferences::instance().getBool(keyKotEnabled, true);
        emit kotSwitchesChanged();
        co_await m_manager->setEnableKot(m_enableKitchenPrints);
    } catch (const std::exception& e) {
        providerLog(QStringLiteral("Error loading KOT print settings: ") + what(e));
        // The exception may have come out of the wait above, so the provider has to be checked
        // again before the switch falls back to on.
        if (!self)
            co_return;
        m_enableKitchenPrints = true;
        emit kotSwitchesChanged();
    }
}

QCoro::Task<> PrinterProvider::loadPrintersByPurpose()
{
    try {
        // Opens a storage of its own, so the lists can be loaded even when the manager has none to
        // offer. The body never suspends; it has run to its end before the caller goes on.
        const std::unique_ptr<PrinterStorage> storage = PrinterStorage::create();
        // The migration has to come before the read below, or printers kept in the older form
        // would be missing from the lists.
        if (!storage->hasMigrated())
            storage->migrateToMultiPrinter();
        const QList<ThermalPrinter> saved = storage->getConnectedPrinters();
        // Cleared only once the read has succeeded; a storage that throws leaves the former lists
        // usable.
        m_byPurpose.clear();
        for (const PrinterPurpose purpose : kPurposes) {
            // The index operator creates the entry, so a purpose without printers still gets an
            // empty list.
            QList<ThermalPrinter>& list = m_byPurpose[purpose];
            for (const ThermalPrinter& printer : saved) {
                if (printer.purpose == purpose)
                    list.append(printer);
            }
            providerLog(QStringLiteral("%1: %2 printer(s)").arg(printerPurposeName(purpose)).arg(list.size()));
        }
        setConnected(saved);
        for (const ThermalPrinter& p : saved)
            providerLog(QStringLiteral("  %1 purpose=%2 default=%3 priority=%4 %5")
                    .arg(p.id, printerPurposeName(p.purpose),
                        p.isDefault ? QStringLiteral("true") : QStringLiteral("false"))
                    .arg(p.priority)
                    .arg(connectionTypeName(p.connectionType)));
    } catch (const std::exception& e) {
        providerLog(QStringLiteral("❌ Error loading printers by purpose: ") + what(e));
    }
    co_return;
}

void PrinterProvider::logPrinterStatus() const
{
    providerLog(QStringLiteral("Status: %1 configured, %2 discovered, discovering %3, paper %4, KOT %5, "
                       "KOT QR %6")
            .arg(m_connected.size())
            .arg(m_discovered.size())
            .arg(m_discovering ? QStringLiteral("yes") : QStringLiteral("no"),
                m_paperSize == PaperSize::mm58 ? QStringLiteral("58mm") : QStringLiteral("80mm"),
                m_enableKitchenPrints ? QStringLiteral("on") : QStringLiteral("off"),
                m_kotWithQr ? QStringLiteral("on") : QStringLiteral("off")));
}

QCoro::Task<PrintResult> PrinterProvider::connectPrinter(ThermalPrinter printer)
{
    // No list is changed here. The printer joins m_connected when the manager reports
    // connectionSucceeded and handlePrinterEvent picks it up.
    const PrintResult result = co_await m_manager->connectPrinter(printer);
    co_return result;
}

QCoro::Task<PrintResult> PrinterProvider::disconnectPrinter(ThermalPrinter printer)
{
    // m_connected stays as it is: it lists configured printers, and the disconnected event is only
    // logged.
    const PrintResult result = co_await m_manager->disconnectPrinter(printer);
    co_return result;
}

QCoro::Task<> PrinterProvider::discoverPrinters(PrinterConnectionType type, bool isBle)
{
    // Results do not come back from this call but one by one through printerDiscovered events.
    co_await m_manager->discoverPrinters(type, isBle);
}

QCoro::Task<> PrinterProvider::stopDiscovery()
{
    QPointer<PrinterProvider> self(this);
    co_await m_manager->stopDiscovery();
    if (!self)
        co_return;
    // Resets the flag itself instead of relying on a discoveryCompleted event. If that event came
    // first, setDiscovering sees no change and stays silent.
    setDiscovering(false);
}

void PrinterProvider::clearDiscoveredPrinters()
{
    m_discovered.clear();
    emit discoveredPrintersChanged();
}

void PrinterProvider::addConnectedPrinter(const ThermalPrinter& printer)
{
    // The id alone decides. A printer already listed keeps its old record, so changed settings do
    // not get in this way; updatePrinterConfig is the way for those.
    if (listed(m_connected, printer.id))
        return;
    m_connected.append(printer);
    emit connectedPrintersChanged();
}

void PrinterProvider::addDiscoveredPrinter(const ThermalPrinter& printer)
{
    if (listed(m_discovered, printer.id))
        return;
    m_discovered.append(printer);
    emit discoveredPrintersChanged();
}

std::optional<ThermalPrinter> PrinterProvider::getDefaultPrinter(PrinterPurpose purpose)
{
    // A reference, because the sort below reorders the stored list itself. An unknown purpose gets
    // an empty list and ends in nullopt.
    QList<ThermalPrinter>& list = m_byPurpose[purpose];
    for (const ThermalPrinter& printer : list) {
        if (printer.isDefault)
            return printer;
    }
    if (!list.isEmpty()) {
        // Equal priorities keep their saved order: with priorities 3, 1 and 1, the first of the
        // two printers at 1 is returned.
        std::stable_sort(list.begin(), list.end(),
            [](const ThermalPrinter& a, const ThermalPrinter& b) { return a.priority < b.priority; });
        return list.first();
    }
    providerLog(QStringLiteral("No %1 printer configured").arg(printerPurposeName(purpose)));
    return std::nullopt;
}

QCoro::Task<bool> PrinterProvider::updatePrinterConfig(ThermalPrinter printer)
{
    QPointer<PrinterProvider> self(this);
    try {
        const BoxStatus stored = PrinterStorage::create()->addConnectedPrinter(printer);
        if (!stored) {
            providerLog(QStringLiteral("❌ Error updating printer config: ") + stored.error);
            co_return false;
        }
        co_await loadPrintersByPurpose();
        // Stored already: only the lists of a provider gone meanwhile are left.
        if (!self)
            co_return true;
        // The reload catches its own errors, so m_connected may still hold the old record. This
        // loop puts the new one in either way, and the result stays true because the record is
        // already stored.
        for (ThermalPrinter& existing : m_connected) {
            if (existing.id == printer.id)
                existing = printer;
        }
        emit connectedPrintersChanged();
        providerLog(QStringLiteral("%1 is %2 the %3 list")
                .arg(printer.id,
                    listed(m_byPurpose.value(printer.purpose), printer.id) ? QStringLiteral("in")
                                                                          : QStringLiteral("not in"),
                    printerPurposeName(printer.purpose)));
        co_return true;
    } catch (const std::exception& e) {
        providerLog(QStringLiteral("❌ Error updating printer config: ") + what(e));
        co_return false;
    }
}

QCoro::Task<bool> PrinterProvider::savePrinterSettings(ThermalPrinter printer)
{
    PrinterStorage* storage = m_manager->storage();
    if (!storage) {
        // Reported: the screen must not say the settings were saved.
        providerLog(QStringLiteral("Error saving printer settings: the print manager is not initialised"));
        co_return false;
    }
    // Works on a copy of the list, with the printer replaced by id or appended, and hands the
    // storage the whole list. m_connected and m_byPurpose do not change until the next load.
    QList<ThermalPrinter> all = m_connected;
    auto it = std::find_if(all.begin(), all.end(), [&](const ThermalPrinter& p) { return p.id == printer.id; });
    if (it != all.end())
        *it = printer;
    else
        all.append(printer);
    const BoxStatus saved = storage->saveConnectedPrinters(all);
    if (!saved)
        providerLog(QStringLiteral("Error saving printer settings: ") + saved.error);
    co_return saved.ok();
}

QCoro::Task<PrintResult> PrinterProvider::printTestReceipt(ThermalPrinter printer)
{
    // Noted before connecting: a connectionSucceeded event adds the printer to m_connected, so a
    // later check would find it listed and the temporary connection would stay open.
    const bool wasListed = listed(m_connected, printer.id);
    // The manager outlives this provider: the steps after a wait use only it.
    PrinterManager* const manager = m_manager;
    try {
        if (!wasListed) {
            const PrintResult connected = co_await manager->connectPrinter(printer);
            if (!connected.success)
                co_return PrintResult::failure(QStringLiteral("Connection failed: ") + connected.message);
        }
        const PrintResult printed = co_await manager->printTestReceipt(printer);
        if (!wasListed)
            co_await manager->disconnectPrinter(printer);
        co_return printed;
    } catch (const std::exception& e) {
        // C++ allows no co_await inside a catch block, so the disconnect below is only started and
        // its task dropped; the failure is returned without waiting for it.
        const QString error = what(e);
        if (!wasListed) {
            // A last try; its own failure changes nothing.
            QCoro::Task<PrintResult> undo = manager->disconnectPrinter(printer);
            Q_UNUSED(undo);
        }
        co_return PrintResult::failure(QStringLiteral("Test print failed: ") + error, error);
    }
}

QCoro::Task<PrintResult> PrinterProvider::openCashDrawer(ThermalPrinter printer)
{
    const PrintResult result = co_await m_manager->openCashDrawer(printer);
    co_return result;
}

QCoro::Task<> PrinterProvider::printOrderReceipt(QVariantMap order, bool printKot, BillDrawer drawer)
{
    co_await m_printerService->printOrderReceipt(std::move(order), printKot, drawer);
}

QCoro::Task<> PrinterProvider::configureCashDrawer(bool enabled, bool cashOnly)
{
    co_await m_manager->configureCashDrawer(enabled, cashOnly);
}

// The one place where manager events change the provider's state. Events may come without a
// printer, hence the checks before each dereference.
void PrinterProvider::handlePrinterEvent(const PrinterEvent& event)
{
    switch (event.type) {
    case PrinterEventType::discoveryStarted:
        setDiscovering(true);
        // A new search starts from an empty list, so printers that no longer answer do not linger
        // from the last one.
        clearDiscoveredPrinters();
        break;
    case PrinterEventType::printerDiscovered:
        if (event.printer)
            addDiscoveredPrinter(*event.printer);
        break;
    case PrinterEventType::discoveryCompleted:
        setDiscovering(false);
        break;
    case PrinterEventType::connectionSucceeded:
        if (event.printer)
            addConnectedPrinter(*event.printer);
        break;
    case PrinterEventType::disconnected:
        providerLog(QStringLiteral("Disconnected: ") + event.message);
        break;
    case PrinterEventType::printCompleted:
        setStatusMessage(QStringLiteral("Print completed successfully"));
        break;
    case PrinterEventType::printFailed:
        setStatusMessage(QStringLiteral("Print failed: ") + event.message);
        break;
    case PrinterEventType::error:
        // A discovery that fails never completes; without this its search
        // button would wait forever.
        setDiscovering(false);
        setStatusMessage(QStringLiteral("Error: ") + event.message);
        providerLog(QStringLiteral("Printer error: ") + event.message);
        break;
    default:
        break;
    }
}

void PrinterProvider::setDiscovering(bool discovering)
{
    if (m_discovering == discovering)
        return;
    m_discovering = discovering;
    emit isDiscoveringChanged();
}

void PrinterProvider::setStatusMessage(const QString& message)
{
    // A repeated text sends no signal: two prints completed in a row notify the screens once.
    if (m_statusMessage == message)
        return;
    m_statusMessage = message;
    emit statusMessageChanged();
}

void PrinterProvider::setConnected(const QList<ThermalPrinter>& printers)
{
    m_connected = printers;
    emit connectedPrintersChanged();
}

QVariantList PrinterProvider::discoveredPrintersList() const
{
    return asList(m_discovered);
}

QVariantList PrinterProvider::connectedPrintersList() const
{
    return asList(m_connected);
}
