/*
 * Runs the add-printer drawer by passing its actions to the printer provider and turning the
 * outcomes into notices and signals. The selected row of a fixed connection table decides what
 * discovery searches for and whether manual entry applies. Found and typed-in printers both end in
 * addPrinter, which connects, saves and updates the configuration in that order, while a
 * connection test works on its own probe record. The actions are coroutines that can outlive the
 * controller, so guarded pointers are checked again after a wait.
 */
#include "AddPrinterController.h"

#include "Clock.h"
#include "PrinterProvider.h"
#include "PrinterStorage.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

void log(const QString& text)
{
    qInfo().noquote() << QStringLiteral("[AddPrinter] ") + text;
}

} // namespace

AddPrinterController::AddPrinterController(PrinterProvider* provider, QObject* parent)
    : QObject(parent)
    , m_provider(provider)
{
    // The connected list feeds foundChanged too, because connecting a printer flips its added mark
    // without any new discovery. With a null provider the controller still works but finds and
    // adds nothing.
    if (provider) {
        connect(provider, &PrinterProvider::discoveredPrintersChanged, this, &AddPrinterController::foundChanged);
        connect(provider, &PrinterProvider::isDiscoveringChanged, this, &AddPrinterController::foundChanged);
        connect(provider, &PrinterProvider::connectedPrintersChanged, this, &AddPrinterController::foundChanged);
    }
}

const QList<PrinterInterfaceType>& AddPrinterController::interfaceTypes()
{
    // The row position is the index that select takes and m_selected stores, so reordering rows
    // changes what an index means; the start value 0 is USB. Two rows share the bluetooth type and
    // are told apart by the BLE flag.
    static const QList<PrinterInterfaceType> types {
        { PrinterConnectionType::usb, false, QStringLiteral("USB Printer") },
        { PrinterConnectionType::bluetooth, false, QStringLiteral("Bluetooth Classic") },
        { PrinterConnectionType::bluetooth, true, QStringLiteral("Bluetooth (BLE)") },
        { PrinterConnectionType::network, false, QStringLiteral("Network Printer") },
    };
    return types;
}

bool AddPrinterController::isPhysicalPrinter(const QString& deviceName)
{
    // These words must stay lower case, because the name is lower-cased before the substring
    // search. A name such as "PDF Writer" contains "pdf" and is ruled out; an empty name matches
    // nothing and counts as physical.
    static const QStringList virtualWords { "microsoft", "onenote", "pdf", "xps", "fax", "docx",
        "web", "send to", "foxit", "adobe", "cutepdf", "novapdf", "printerpro" };
    const QString name = deviceName.toLower();
    return std::none_of(virtualWords.begin(), virtualWords.end(),
        [&](const QString& word) { return name.contains(word); });
}

QString AddPrinterController::ipError(const QString& ip)
{
    // Four groups of one to three digits, anchored at both ends, so blanks around the address
    // fail; both task methods trim before they call this.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,3}\\.){3}\\d{1,3}$"));
    if (ip.isEmpty())
        return QStringLiteral("Please enter an IP address");
    if (!pattern.match(ip).hasMatch())
        return QStringLiteral("Invalid IP address format");
    return {};
}

ThermalPrinter AddPrinterController::manualRecord(const QString& ip, const QString& port, const QString& name)
{
    // The id is built from the name, the connection type and the address but not the port, so two
    // ports of one address start with the same id here; addPrinter settles that against the saved
    // printers.
    return ThermalPrinter { .id = ThermalPrinter::generateId(
                                name.isEmpty() ? QStringLiteral("Network Printer") : name,
                                PrinterConnectionType::network, ip),
        .deviceName = name.isEmpty() ? QStringLiteral("Network Printer (%1)").arg(ip) : name,
        .advName = name.isEmpty() ? QStringLiteral("Network Printer") : name,
        .address = ip,
        .connectionType = PrinterConnectionType::network,
        .port = port.isEmpty() ? QStringLiteral("9100") : port };
}

ThermalPrinter AddPrinterController::testRecord(const QString& ip, const QString& port)
{
    // The id takes the port as typed, so an empty port leaves it ending in an underscore while the
    // port field falls back to 9100. The clean-up after a test finds the stored probe by this id.
    return ThermalPrinter { .id = QStringLiteral("test_%1_%2").arg(ip, port),
        .deviceName = QStringLiteral("Test Printer"),
        .address = ip,
        .connectionType = PrinterConnectionType::network,
        .port = port.isEmpty() ? QStringLiteral("9100") : port };
}

QStringList AddPrinterController::interfaceLabels() const
{
    QStringList labels;
    for (const PrinterInterfaceType& type : interfaceTypes())
        labels << type.label;
    return labels;
}

bool AddPrinterController::manualEntry() const
{
    return interfaceTypes().at(m_selected).connectionType == PrinterConnectionType::network;
}

bool AddPrinterController::discovering() const
{
    return m_provider && m_provider->isDiscovering();
}

QVariantList AddPrinterController::foundPrinters() const
{
    QVariantList list;
    if (!m_provider)
        return list;
    QSet<QString> added;
    for (const ThermalPrinter& p : m_provider->connectedPrinters())
        added.insert(p.id);
    for (const ThermalPrinter& p : m_provider->discoveredPrinters()) {
        if (!isPhysicalPrinter(p.deviceName))
            continue;
        list.append(QVariantMap { { "id", p.id }, { "deviceName", p.deviceName },
            { "address", p.address.value_or(QString()) }, { "added", added.contains(p.id) } });
    }
    return list;
}

void AddPrinterController::opened()
{
    QPointer<AddPrinterController> self(this);
    QPointer<PrinterProvider> provider = m_provider;
    // Copied now, so the delayed search uses the interface that was selected when the drawer
    // opened.
    const PrinterInterfaceType type = interfaceTypes().at(m_selected);
    // Runs even when the drawer has closed meanwhile.
    Clock::instance().schedule(discoveryDelayMs, nullptr, [provider, type] {
        if (provider)
            provider->discoverPrinters(type.connectionType, type.isBle);
    });
}

void AddPrinterController::select(int index)
{
    // Keeps m_selected valid for the at() calls that index the table with it. Choosing the current
    // row again is let through and starts a new search.
    if (index < 0 || index >= interfaceTypes().size())
        return;
    m_selected = index;
    emit selectedChanged();
    discover();
}

void AddPrinterController::discover()
{
    if (!m_provider)
        return;
    const PrinterInterfaceType type = interfaceTypes().at(m_selected);
    m_provider->discoverPrinters(type.connectionType, type.isBle);
}

void AddPrinterController::addFound(const QString& id)
{
    if (!m_provider)
        return;
    for (const ThermalPrinter& p : m_provider->discoveredPrinters()) {
        if (p.id == id) {
            // The record is copied into the coroutine's parameter and the loop ends here, so later
            // changes to the provider's list do not matter. An unknown id does nothing.
            addPrinter(p);
            return;
        }
    }
}

QCoro::Task<bool> AddPrinterController::addPrinter(ThermalPrinter printer)
{
    QPointer<AddPrinterController> self(this);
    QPointer<PrinterProvider> provider = m_provider;
    if (!provider)
        co_return false;
    // Another port of a saved printer's address is another printer.
    const QString id = ThermalPrinter::idAmong(printer, PrinterStorage::create()->getConnectedPrinters());
    if (id != printer.id) {
        ThermalPrinter::Changes own;
        own.id = id;
        printer = printer.copyWith(own);
    }
    log(QStringLiteral("Adding ") + printer.deviceName);
    const PrintResult connected = co_await provider->connectPrinter(printer);
    // Either object may be gone after the wait, and m_notice belongs to the controller, so nothing
    // can be shown once that is destroyed.
    if (!self || !provider)
        co_return false;
    if (!connected.success) {
        m_notice.show(false, QStringLiteral("Connection failed: ") + connected.message);
        co_return false;
    }
    const bool saved = co_await provider->savePrinterSettings(printer);
    bool updated = false;
    // The configuration is updated only after a successful save. A provider lost in between leaves
    // updated false, which is reported as a failed save.
    if (saved && provider) {
        const bool stored = co_await provider->updatePrinterConfig(printer);
        updated = stored;
    }
    if (!self)
        co_return false;
    // Only a printer that is really saved is reported as added.
    if (!saved || !updated) {
        m_notice.show(false, QStringLiteral("Failed to save printer settings"));
        co_return false;
    }
    m_notice.show(true, QStringLiteral("Printer connected successfully"));
    emit printerAdded();
    co_return true;
}

void AddPrinterController::addManual(const QString& ip, const QString& port, const QString& name)
{
    addManualTask(ip, port, name);
}

// The strings are taken by value because the coroutine can still be running after the caller's
// references have ended.
QCoro::Task<bool> AddPrinterController::addManualTask(QString ip, QString port, QString name)
{
    ip = ip.trimmed();
    if (const QString error = ipError(ip); !error.isEmpty()) {
        m_notice.show(false, error);
        co_return false;
    }
    const bool added = co_await addPrinter(manualRecord(ip, port.trimmed(), name.trimmed()));
    co_return added;
}

void AddPrinterController::testConnection(const QString& ip, const QString& port)
{
    testConnectionTask(ip, port);
}

QCoro::Task<> AddPrinterController::testConnectionTask(QString ip, QString port)
{
    ip = ip.trimmed();
    if (const QString error = ipError(ip); !error.isEmpty()) {
        m_notice.show(false, error);
        co_return;
    }
    QPointer<AddPrinterController> self(this);
    QPointer<PrinterProvider> provider = m_provider;
    // A second test is refused without a notice while one is running.
    if (!provider || m_testing)
        co_return;
    setTesting(true);
    const ThermalPrinter probe = testRecord(ip, port.trimmed());
    const PrintResult connected = co_await provider->connectPrinter(probe);
    // This clean-up uses only the provider pointer and comes before the check of self, so the
    // probe is removed even when the controller is destroyed during the test.
    if (connected.success && provider) {
        co_await provider->disconnectPrinter(probe);
        // The connection saved the probe like any printer: it must not stay.
        PrinterStorage::create()->removeConnectedPrinter(probe.id);
        if (provider)
            co_await provider->loadPrintersByPurpose();
    }
    if (!self)
        co_return;
    m_notice.show(connected.success,
        connected.success ? QStringLiteral("Connection successful! Printer is reachable.")
                          : QStringLiteral("Connection failed: ") + connected.message);
    setTesting(false);
}

void AddPrinterController::setTesting(bool testing)
{
    if (m_testing == testing)
        return;
    m_testing = testing;
    emit testingChanged();
}
