/*
 * Holds the state of the label printer settings form, loads it from the stores, writes it back and
 * offers the lists its controls choose from. Construction starts an asynchronous load that fills
 * the fields together and ends with loadedChanged. The choose and set methods change fields in
 * memory and emit formChanged; nothing is stored until save(). Two routes share the form: "driver"
 * with a printer name, and "direct" with a printer that _buildPrinterFromForm() checks and
 * assembles. Coroutines that touch fields after a wait first test a QPointer to the panel, because
 * it may have been closed meanwhile.
 */
#include "LabelPrinterSettingsController.h"

#include "AppSnackbar.h"
#include "LabelDarknessStore.h"
#include "LabelDriverPrinter.h"
#include "LabelLanguageStore.h"
#include "LabelMediaStore.h"
#include "LabelPrinterStore.h"
#include "LabelPrintingController.h"
#include "LabelSize.h"
#include "Preferences.h"
#include "PrinterManager.h"
#include "PrinterProvider.h"
#include "RollFormatStore.h"
#include "ServiceRegistry.h"

#include <QDebug>

#include <stdexcept>

namespace {

QString settingsError(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// A store that returns false did not write its key.
void panelWritten(bool ok, const QString& key)
{
    // Turns a refused write into an exception, so _saveConfiguration() stops at that key and its
    // catch shows "Failed to save settings: could not write" with the key's name.
    if (!ok)
        throw std::runtime_error(("could not write " + key).toStdString());
}

// Serves both as the list shown to the user, in this order, and as the set of kinds the panel
// accepts through panelOffered(). A kind added here becomes selectable and loadable at once.
const QList<std::pair<PrinterConnectionType, QString>>& panelConnections()
{
    static const QList<std::pair<PrinterConnectionType, QString>> kinds {
        { PrinterConnectionType::network, QStringLiteral("Network (IP)") },
        { PrinterConnectionType::usb, QStringLiteral("USB") },
        { PrinterConnectionType::windowsSystem, QStringLiteral("Windows printer") },
    };
    return kinds;
}

bool panelOffered(PrinterConnectionType type)
{
    for (const auto& [kind, label] : panelConnections())
        if (kind == type)
            return true;
    return false;
}

} // namespace

namespace labelprint {

// With both arguments null the other constructor looks the services up in the ServiceRegistry.
LabelPrinterSettingsController::LabelPrinterSettingsController(QObject* parent)
    : LabelPrinterSettingsController(nullptr, nullptr, parent)
{
}

LabelPrinterSettingsController::LabelPrinterSettingsController(
    PrinterProvider* provider, PrinterManager* printers, QObject* parent)
    : QObject(parent)
    , m_provider(provider ? provider : ServiceRegistry::instance().find<PrinterProvider>())
{
    // A manager passed in wins, then the provider's own, and the registry is asked only when there
    // is no provider. Taking the provider's manager keeps search and printing on the same one.
    m_printers = printers ? printers
        : m_provider      ? m_provider->manager()
                          : ServiceRegistry::instance().find<PrinterManager>();
    m_labelSizeId = QStringLiteral("3x2");
    watchProvider();
    // Runs up to its first real wait inside the constructor and finishes later, so the form shows
    // its defaults until formChanged. The size is set beforehand because the load may fail before
    // it reaches it.
    _loadSavedConfiguration();
}

LabelPrinterSettingsController::~LabelPrinterSettingsController()
{
    // Closing the panel ends a running search and empties the found list, so the next panel does
    // not start with old results.
    if (!m_provider)
        return;
    // Runs on by itself; the provider outlives the panel.
    m_provider->stopDiscovery();
    m_provider->clearDiscoveredPrinters();
}

void LabelPrinterSettingsController::watchProvider()
{
    if (!m_provider)
        return;
    // Both signals lead to one, so a view listening to discoveryChanged has to read discovering()
    // and discoveredPrinters() again. The connections end with this object.
    connect(m_provider, &PrinterProvider::isDiscoveringChanged, this,
        &LabelPrinterSettingsController::discoveryChanged);
    connect(m_provider, &PrinterProvider::discoveredPrintersChanged, this,
        &LabelPrinterSettingsController::discoveryChanged);
}

QCoro::Task<> LabelPrinterSettingsController::_loadSavedConfiguration()
{
    // Everything is read into locals first and the fields are set after the last store has
    // answered. The form thus never shows a half-loaded mix, and an exception from a store leaves
    // all of the fields at their defaults.
    QPointer<LabelPrinterSettingsController> self(this);
    try {
        auto printerLoad = LabelPrinterStore::load();
        const std::optional<ThermalPrinter> printer = co_await std::move(printerLoad);
        auto methodLoad = LabelDriverPrinter::loadMethod();
        const QString method = co_await std::move(methodLoad);
        auto nameLoad = LabelDriverPrinter::loadPrinterName();
        const QString driverName = co_await std::move(nameLoad);
        auto paperLoad = LabelDriverPrinter::loadUseDriverPaper();
        const bool driverPaper = co_await std::move(paperLoad);
        auto directAsk = LabelDriverPrinter::supportsDirectPrint();
        const bool direct = co_await std::move(directAsk);
        auto languageLoad = LabelLanguageStore::loadLanguage();
        const LabelLanguage language = co_await std::move(languageLoad);
        auto dpiLoad = LabelLanguageStore::loadDpi();
        const int dpi = co_await std::move(dpiLoad);
        auto mediaLoad = LabelMediaStore::load();
        const LabelMedia media = co_await std::move(mediaLoad);
        auto darknessLoad = LabelDarknessStore::load();
        const std::optional<int> darkness = co_await std::move(darknessLoad);
        auto rollLoad = RollFormatStore::load();
        const RollFormat roll = co_await std::move(rollLoad);
        // Must stand before the first use of a field: the panel may have been closed during any of
        // the waits above.
        if (!self)
            co_return;

        m_rollFormat = roll;
        m_method = method;
        m_language = language;
        m_dpi = dpi;
        m_media = media;
        m_darkness = darkness;
        m_driverPrinterName = driverName;
        m_useDriverPaper = driverPaper;
        m_directPrintSupported = direct;
        // Text naming a known size other than "custom" is kept. A missing value, a number, an
        // unknown id or "custom" gives "3x2", since sizeChoices() does not offer "custom" either.
        const QJsonValue size = Preferences::instance().value(LabelPrintingController::sizeKey);
        const std::optional<LabelSize> known
            = size.isString() ? LabelSize::getById(size.toString()) : std::nullopt;
        m_labelSizeId = known && known->id != QLatin1String("custom") ? known->id
                                                                      : QStringLiteral("3x2");
        if (printer) {
            m_hasSavedPrinter = true;
            m_paperWidth = printer->paperSize;
            m_name = printer->deviceName;
            // A saved kind that the panel does not offer leaves the connection at its default,
            // though the printer's other values are still taken over.
            if (panelOffered(printer->connectionType))
                m_connection = printer->connectionType;
            // A network printer is spread over the text fields and built anew from them on saving.
            // Another kind is kept whole as the selection, so it can be tested or saved again
            // without a new search. A missing or empty port becomes defaultPort.
            if (printer->connectionType == PrinterConnectionType::network) {
                m_ip = printer->address.value_or(QString());
                m_port = printer->port && !printer->port->isEmpty() ? *printer->port : defaultPort;
            } else {
                m_selected = printer;
            }
        }
        emit formChanged();

        // Awaited before the panel counts as loaded, so where direct printing is supported
        // loadedChanged comes after the installed printers have been asked for.
        if (m_directPrintSupported) {
            auto listing = _refreshInstalledPrinters();
            co_await std::move(listing);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error loading label printer configuration: ")
                + settingsError(e);
    }
    if (!self)
        co_return;
    // Set after a failed load too: the warning goes to the log and the user can work with whatever
    // values the form holds.
    m_loaded = true;
    emit loadedChanged();
}

QCoro::Task<> LabelPrinterSettingsController::_refreshInstalledPrinters()
{
    QPointer<LabelPrinterSettingsController> self(this);
    // Raised before the listing starts, so the view can show it as busy; busyChanged is shared
    // with testing and aligning.
    m_loadingInstalled = true;
    emit busyChanged();
    auto listing = LabelDriverPrinter::listPrinters();
    const QList<InstalledPrinter> printers = co_await std::move(listing);
    if (!self)
        co_return;
    // The old list stays visible until the new one has arrived, then it is replaced as a whole.
    // Names alone are kept, because the driver printer is chosen and stored by name.
    m_installed.clear();
    for (const InstalledPrinter& printer : printers)
        m_installed << printer.name;
    m_loadingInstalled = false;
    emit formChanged();
    emit busyChanged();
}

QCoro::Task<> LabelPrinterSettingsController::_saveConfiguration()
{
    // Saves one route at a time. The driver route writes its method, printer name and paper
    // setting and leaves the stored direct printer as it is; the direct route likewise leaves the
    // driver's name and paper setting. The keys are written one after another, and the first
    // failure ends the saving with the earlier keys already written.
    QPointer<LabelPrinterSettingsController> self(this);
    try {
        if (m_method == QLatin1String("driver")) {
            // The same condition as in the driver's test print: without direct printing a name is
            // not required.
            if (m_directPrintSupported && m_driverPrinterName.isEmpty()) {
                snack(QStringLiteral("Error"), QStringLiteral("Choose your label printer from the list"),
                    true);
                co_return;
            }
            const QString name = m_driverPrinterName;
            const bool driverPaper = m_useDriverPaper;
            auto method = LabelDriverPrinter::saveMethod(QStringLiteral("driver"));
            panelWritten(co_await std::move(method), LabelDriverPrinter::methodKey);
            auto printer = LabelDriverPrinter::savePrinterName(name);
            panelWritten(co_await std::move(printer), LabelDriverPrinter::printerKey);
            auto paper = LabelDriverPrinter::saveUseDriverPaper(driverPaper);
            panelWritten(co_await std::move(paper), LabelDriverPrinter::useDriverPaperKey);
            snack(QStringLiteral("Success"), QStringLiteral("Label printer settings saved"));
            co_return;
        }
        const std::optional<ThermalPrinter> printer = _buildPrinterFromForm();
        if (!printer)
            co_return;
        // Copied before the first wait, so an edit made while the stores are being written does
        // not end up in half of the keys.
        const LabelLanguage language = m_language;
        const int dpi = m_dpi;
        const LabelMedia media = m_media;
        const std::optional<int> darkness = m_darkness;
        const QString sizeId = m_labelSizeId;
        auto method = LabelDriverPrinter::saveMethod(QStringLiteral("direct"));
        panelWritten(co_await std::move(method), LabelDriverPrinter::methodKey);
        auto record = LabelPrinterStore::save(*printer);
        panelWritten(co_await std::move(record), LabelPrinterStore::key);
        auto languageSave = LabelLanguageStore::saveLanguage(language);
        panelWritten(co_await std::move(languageSave), LabelLanguageStore::languageKey);
        auto dpiSave = LabelLanguageStore::saveDpi(dpi);
        panelWritten(co_await std::move(dpiSave), LabelLanguageStore::dpiKey);
        auto mediaSave = LabelMediaStore::save(media);
        panelWritten(co_await std::move(mediaSave), LabelMediaStore::key);
        auto darknessSave = LabelDarknessStore::save(darkness);
        panelWritten(co_await std::move(darknessSave), LabelDarknessStore::key);
        panelWritten(Preferences::instance().setString(LabelPrintingController::sizeKey, sizeId),
            LabelPrintingController::sizeKey);
        // All writes are done by now, so closing the panel midway does not cut the saving short;
        // just the form's update and the message are dropped.
        if (!self)
            co_return;
        m_hasSavedPrinter = true;
        emit formChanged();
        snack(QStringLiteral("Success"), QStringLiteral("Label printer settings saved"));
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error saving label printer configuration: ")
                + settingsError(e);
        snack(QStringLiteral("Error"), QStringLiteral("Failed to save settings: ") + settingsError(e), true);
    }
}

QCoro::Task<> LabelPrinterSettingsController::_removePrinter()
{
    QPointer<LabelPrinterSettingsController> self(this);
    // The stored printer goes first, then the fields that describe it. Method, language, dpi,
    // media, darkness, paper width, label size and connection keep their values.
    auto clearing = LabelPrinterStore::clear();
    co_await std::move(clearing);
    if (!self)
        co_return;
    m_hasSavedPrinter = false;
    m_selected.reset();
    m_name.clear();
    m_ip.clear();
    m_port = defaultPort;
    emit formChanged();
    snack(QStringLiteral("Removed"), QStringLiteral("Label printer removed from this device"));
}

// Turns the form into a printer record, or shows what is missing and returns nothing. Saving, test
// print and roll feed all rely on that message and stop silently on an empty result, so a new
// check added here needs its own snack.
std::optional<ThermalPrinter> LabelPrinterSettingsController::_buildPrinterFromForm()
{
    const PaperSize paper = m_paperWidth;
    if (m_connection != PrinterConnectionType::network) {
        if (!m_selected) {
            snack(QStringLiteral("Error"),
                QStringLiteral("Search for printers and select your label printer"), true);
            return std::nullopt;
        }
        // Keeps what the search or the store knew about the printer and replaces just the paper
        // size and the purpose. The name typed in the form is not used for these kinds.
        return m_selected->copyWith({ .paperSize = paper, .purpose = PrinterPurpose::label });
    }
    const QString ip = m_ip.trimmed();
    if (ip.isEmpty()) {
        snack(QStringLiteral("Error"), QStringLiteral("Enter the printer's IP address"), true);
        return std::nullopt;
    }
    bool ok = false;
    // The whole trimmed text must be a decimal number from 1 to 65535: " 9100 " passes, while "",
    // "9100a", "0" and "70000" are refused.
    const int port = m_port.trimmed().toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535) {
        snack(QStringLiteral("Error"), QStringLiteral("Enter a valid port (usually 9100)"), true);
        return std::nullopt;
    }
    const QString name = m_name.trimmed();
    // The address doubles as the id, so the same address gives the same id on each saving. The
    // port is written from the parsed number, which turns "09100" into "9100".
    return ThermalPrinter { .id = ip,
        .deviceName = name.isEmpty() ? QStringLiteral("Label Printer") : name,
        .address = ip,
        .connectionType = PrinterConnectionType::network,
        .port = QString::number(port),
        .paperSize = paper,
        .forKitchen = false,
        .copies = 1,
        .purpose = PrinterPurpose::label,
        .isDefault = false,
        .priority = 0,
        .isConnected = false };
}

// ---- what the controls call

void LabelPrinterSettingsController::chooseMethod(const QString& method)
{
    // Any other text leaves the method unchanged, so the field cannot be set here to a value the
    // rest of the code does not compare against.
    if (method != QLatin1String("direct") && method != QLatin1String("driver"))
        return;
    m_method = method;
    emit formChanged();
}

void LabelPrinterSettingsController::chooseConnection(const QString& kind)
{
    const std::optional<PrinterConnectionType> type = stringToConnectionType(kind);
    // Choosing the current kind again returns here, which keeps a running search and its results.
    if (!type || !panelOffered(*type) || *type == m_connection)
        return;
    // Results of the old kind would not belong to the new one, so the search is stopped and the
    // list emptied before the switch. A selected USB printer is dropped on changing to "Network
    // (IP)" and has to be picked again after changing back.
    if (m_provider) {
        m_provider->stopDiscovery();
        m_provider->clearDiscoveredPrinters();
    }
    m_connection = *type;
    if (m_selected && m_selected->connectionType != *type)
        m_selected.reset();
    emit formChanged();
}

void LabelPrinterSettingsController::chooseLanguage(const QString& id)
{
    m_language = LabelLanguage::fromId(id);
    emit formChanged();
}

void LabelPrinterSettingsController::chooseDpi(int dpi)
{
    m_dpi = dpi;
    emit formChanged();
}

void LabelPrinterSettingsController::chooseDarkness(int darkness)
{
    // A negative value stands for the printer's own setting, matching the -1 that
    // darknessChoices() gives to "Printer default". Zero would be kept as a real level.
    m_darkness = darkness < 0 ? std::nullopt : std::optional<int>(darkness);
    emit formChanged();
}

void LabelPrinterSettingsController::chooseMedia(const QString& id)
{
    m_media = LabelMedia::fromId(id);
    emit formChanged();
}

void LabelPrinterSettingsController::choosePaperWidth(int mm)
{
    // 58 gives the narrow paper; any other number counts as 80 mm.
    m_paperWidth = mm == 58 ? PaperSize::mm58 : PaperSize::mm80;
    emit formChanged();
}

void LabelPrinterSettingsController::chooseLabelSize(const QString& id)
{
    m_labelSizeId = id;
    emit formChanged();
}

void LabelPrinterSettingsController::selectPrinter(const QString& id)
{
    if (!m_provider)
        return;
    // The id is looked up among the printers found at this moment; one that is not there changes
    // nothing and emits nothing. The match is copied, so the selection outlives the clearing of
    // the found list.
    for (const ThermalPrinter& printer : m_provider->discoveredPrinters()) {
        if (printer.id == id) {
            m_selected = printer;
            emit formChanged();
            return;
        }
    }
}

void LabelPrinterSettingsController::chooseDriverPrinter(int index)
{
    // The index counts in installedPrinterChoices(), which may hold one name more than the
    // installed list. With A and B installed and C saved, index 2 means C, and -1 or 3 clears the
    // name.
    const QStringList names = installedPrinterChoices();
    m_driverPrinterName = index >= 0 && index < names.size() ? names.at(index) : QString();
    emit formChanged();
}

void LabelPrinterSettingsController::refreshInstalledPrinters()
{
    _refreshInstalledPrinters();
}

void LabelPrinterSettingsController::save()
{
    _saveConfiguration();
}

void LabelPrinterSettingsController::removePrinter()
{
    _removePrinter();
}

void LabelPrinterSettingsController::setNameText(const QString& text)
{
    // Unchanged text emits nothing, so a text field that writes back what it was just given does
    // not set off another round of formChanged. The text is kept as typed; trimming happens in
    // _buildPrinterFromForm().
    if (m_name == text)
        return;
    m_name = text;
    emit formChanged();
}

void LabelPrinterSettingsController::setIpText(const QString& text)
{
    if (m_ip == text)
        return;
    m_ip = text;
    emit formChanged();
}

void LabelPrinterSettingsController::setPortText(const QString& text)
{
    if (m_port == text)
        return;
    m_port = text;
    emit formChanged();
}

void LabelPrinterSettingsController::setUseDriverPaper(bool use)
{
    if (m_useDriverPaper == use)
        return;
    m_useDriverPaper = use;
    emit formChanged();
}

// ---- state

QString LabelPrinterSettingsController::connectionKind() const
{
    // The same name that connectionChoices() puts under "kind", so the view can match the current
    // entry by comparing text.
    return connectionTypeName(m_connection);
}

QString LabelPrinterSettingsController::selectedDescription() const
{
    return m_selected ? LabelPrinterStore::describe(*m_selected) : QString();
}

bool LabelPrinterSettingsController::commandLanguage() const
{
    // Decides which way _testPrint() goes: raw bytes made by testCommands(), or the manager's
    // printLabel().
    return LabelPrintingController::isCommandLanguage(m_language);
}

QStringList LabelPrinterSettingsController::installedPrinterChoices() const
{
    // Works on a copy, so the added name never enters m_installed and disappears from the choices
    // once another printer is chosen.
    QStringList names = m_installed;
    // A saved printer that is no longer installed still shows as chosen.
    if (!m_driverPrinterName.isEmpty() && !names.contains(m_driverPrinterName))
        names << m_driverPrinterName;
    return names;
}

bool LabelPrinterSettingsController::discovering() const
{
    return m_provider && m_provider->isDiscovering();
}

QVariantList LabelPrinterSettingsController::discoveredPrinters() const
{
    QVariantList out;
    if (!m_provider)
        return out;
    // The "id" given out here is what selectPrinter() expects back.
    for (const ThermalPrinter& printer : m_provider->discoveredPrinters())
        out << QVariantMap { { QStringLiteral("id"), printer.id },
            { QStringLiteral("name"), printer.deviceName } };
    return out;
}

QVariantList LabelPrinterSettingsController::connectionChoices()
{
    QVariantList out;
    for (const auto& [kind, label] : panelConnections())
        out << QVariantMap { { QStringLiteral("kind"), connectionTypeName(kind) },
            { QStringLiteral("label"), label } };
    return out;
}

QVariantList LabelPrinterSettingsController::languageChoices()
{
    QVariantList out;
    for (const LabelLanguage language : LabelLanguage::values())
        out << QVariantMap { { QStringLiteral("id"), language.id() },
            { QStringLiteral("name"), language.displayName() },
            { QStringLiteral("description"), language.description() } };
    return out;
}

QVariantList LabelPrinterSettingsController::darknessChoices()
{
    QVariantList out { QVariantMap {
        { QStringLiteral("value"), -1 }, { QStringLiteral("label"), QStringLiteral("Printer default") } } };
    // Offers a fixed set of levels. chooseDarkness() does not check against it, so a stored level
    // outside the set stays in the form without a matching entry here.
    for (const int level : { 4, 5, 6, 7, 8, 10 })
        out << QVariantMap { { QStringLiteral("value"), level },
            { QStringLiteral("label"), QString::number(level) } };
    return out;
}

QVariantList LabelPrinterSettingsController::mediaChoices()
{
    QVariantList out;
    for (const LabelMedia media : LabelMedia::values())
        out << QVariantMap { { QStringLiteral("value"), media.id() },
            { QStringLiteral("label"), media.displayName() } };
    return out;
}

QVariantList LabelPrinterSettingsController::sizeChoices()
{
    QVariantList out;
    for (const LabelSize& size : LabelSize::getAllSizes())
        if (size.id != QLatin1String("custom"))
            out << QVariantMap { { QStringLiteral("id"), size.id },
                { QStringLiteral("label"), size.name } };
    return out;
}

void LabelPrinterSettingsController::snack(
    const QString& title, const QString& message, bool error)
{
    // Reads no field of the panel, so a result can be announced through the application's snackbar
    // after a long wait.
    AppSnackbar::instance().showSolid(error ? QStringLiteral("error") : QStringLiteral("success"),
        title, message, AppSnackbar::displayMs);
}

void LabelPrinterSettingsController::setTesting(bool on)
{
    // Touches the panel and notifies its view, so callers test their QPointer before using it
    // after a wait.
    m_testing = on;
    emit busyChanged();
}

void LabelPrinterSettingsController::setAligning(bool on)
{
    m_aligning = on;
    emit busyChanged();
}

} // namespace labelprint
