/*
 * Brings the label printing state up from storage and writes the settings back. onInit starts one
 * chain: print manager, settings, templates, saved rows, then products; the last step joins rows
 * and products, so it needs both in memory. The loaders report through signals as they go, and a
 * failure in settings, templates or products is logged without stopping the chain. Coroutines that
 * wait hold a QPointer to the controller and stop once it has gone.
 */
#include "LabelPrintingController.h"

#include "AppSnackbar.h"
#include "LabelConsole.h"
#include "LabelDarknessStore.h"
#include "LabelDriverPrinter.h"
#include "LabelLanguageStore.h"
#include "LabelMediaStore.h"
#include "LabelPrinterStore.h"
#include "LabelPrintingText.h"
#include "MenuViewModel.h"
#include "Preferences.h"
#include "PrinterManager.h"
#include "RollFormatStore.h"
#include "ServiceRegistry.h"

#include <QJsonArray>

#include <algorithm>
#include <stdexcept>

namespace labelprint {

LabelPrintingController::LabelPrintingController(
    PrinterManager* printers, Preferences* preferences, Preferences* rowStore, QObject* parent)
    : QObject(parent)
    , m_labelService(printers ? printers : registry().find<PrinterManager>())
    , m_printers(printers ? printers : registry().find<PrinterManager>())
    , m_preferences(preferences ? preferences : &Preferences::instance())
    , m_rowStore(rowStore ? rowStore : &Preferences::keyValueStore())
{
    // A change to rows, selection, options or products raises previewChanged by itself, so code
    // that emits one of these four need not emit it too. The list compiles only while the signals
    // share one signature. Printer settings and roll format are not in it and leave the preview
    // alone.
    for (auto changed : { &LabelPrintingController::rowsChanged,
             &LabelPrintingController::selectionChanged, &LabelPrintingController::optionsChanged,
             &LabelPrintingController::productsChanged })
        connect(this, changed, this, &LabelPrintingController::previewChanged);
}

LabelPrintingController::~LabelPrintingController() = default;

void LabelPrintingController::onInit()
{
    // exchange returns the old value: the first call sees false and goes on, a second sees true
    // and returns.
    if (std::exchange(m_initStarted, true))
        return;
    // The task is dropped on purpose of running on its own: a QCoro task starts at once and
    // continues after its handle is destroyed. Nobody awaits it, so failures have to be caught
    // inside.
    _initialize();
}

// ---- loading

QCoro::Task<> LabelPrintingController::_initialize()
{
    QPointer<LabelPrintingController> self(this);
    try {
        setLoading(true);
        // Without a print manager the rest still loads; only its start is skipped.
        if (m_printers) {
            auto starting = m_printers->initialize();
            co_await std::move(starting);
            if (!self)
                co_return;
        }
        auto configuring = _loadSavedConfiguration();
        co_await std::move(configuring);
        if (!self)
            co_return;
        auto fetching = fetchTemplates();
        co_await std::move(fetching);
        if (!self)
            co_return;
        auto reading = _loadSavedRows();
        co_await std::move(reading);
        if (!self)
            co_return;
        // Runs after the saved rows are read, so a row is added only when storage gave none.
        if (m_rows.isEmpty())
            addRow();
        // The general loading flag drops before the products arrive; loadProducts has its own
        // flag, so the table can be shown while the product list is still on its way.
        setLoading(false);
        auto loading = loadProducts();
        co_await std::move(loading);
        if (!self)
            co_return;
        // Has to come last: it matches the ids kept by _loadSavedRows against the list filled by
        // loadProducts.
        _restoreSavedRowItems();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // The settings, template and product loaders catch standard exceptions themselves, so what
        // lands here comes from the other steps. The loading flag is cleared here too, or the
        // screen would stay in its loading state.
        setErrorMessage(QStringLiteral("Failed to initialize: ") + whatOf(e));
        setLoading(false);
    }
}

QCoro::Task<> LabelPrintingController::loadProducts()
{
    // A call made while a load is running returns at once and does not wait for that load's
    // result.
    if (m_isLoadingProducts)
        co_return;
    m_isLoadingProducts = true;
    emit productsChanged();
    QPointer<LabelPrintingController> self(this);
    QPointer<MenuViewModel> menu = registry().find<MenuViewModel>();
    try {
        // Thrown into the catch below so that a missing menu takes the same way out as a failed
        // load: logged, flag cleared, signal sent.
        if (!menu)
            throw std::runtime_error("the menu is not registered");
        auto loading = menu->loadAllProducts();
        QList<ProductPtr> all = co_await std::move(loading);
        if (!self)
            co_return;
        // Null entries go first, because the sort and _restoreSavedRowItems dereference each
        // pointer.
        all.removeAll(nullptr);
        // Names compare in lower case, and the stable sort leaves equal ones as they came: "Tea"
        // before "tea" in the menu's answer stays that way.
        std::stable_sort(all.begin(), all.end(), [](const ProductPtr& a, const ProductPtr& b) {
            return a->name.toLower() < b->name.toLower();
        });
        // Assigned only after a complete load, so a failure keeps the previous list.
        m_products = all;
        LabelConsole::line(QStringLiteral("Loaded %1 products for labels").arg(all.size()));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        LabelConsole::error(QStringLiteral("Error loading products: ") + whatOf(e));
    }
    m_isLoadingProducts = false;
    emit productsChanged();
}

QCoro::Task<> LabelPrintingController::fetchTemplates()
{
    QPointer<LabelPrintingController> self(this);
    try {
        auto fetching = m_labelService.getTemplates();
        const QList<LabelTemplate> list = co_await std::move(fetching);
        if (!self)
            co_return;
        m_templates = list;
        // A template already selected survives a new fetch; the first of the list is only the
        // starting choice.
        if (!m_selectedTemplate && !list.isEmpty())
            m_selectedTemplate = list.first();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        LabelConsole::error(QStringLiteral("Error loading templates: ") + whatOf(e));
        // Here the selection is replaced even if there was one, so that it belongs to the built-in
        // list. first() needs that list to hold at least one template.
        m_templates = LabelTemplate::getDefaultTemplates();
        m_selectedTemplate = m_templates.first();
    }
    emit templatesChanged();
    emit selectionChanged();
    emit optionsChanged();
}

QCoro::Task<> LabelPrintingController::_loadSavedConfiguration()
{
    QPointer<LabelPrintingController> self(this);
    // Each step shows at once, so a failing later step leaves the earlier
    // values in place.
    const auto announce = [this] {
        emit selectionChanged();
        emit optionsChanged();
        emit printerSettingsChanged();
        emit rollFormatChanged();
    };
    try {
        const QJsonValue size = m_preferences->value(sizeKey);
        if (size.isUndefined() || size.isNull())
            m_selectedSize = LabelSize::getById(QStringLiteral("3x2"));
        else
            m_selectedSize = LabelSize::getById(size.toString());
        // A first value straight from the stored text. It is replaced further down once the
        // language has loaded, and stays if a step before that fails.
        if (m_preferences->contains(LabelLanguageStore::languageKey))
            m_protocol = _printerProtocolFromString(
                m_preferences->getString(LabelLanguageStore::languageKey));
        m_printIngredients = m_preferences->getBool(ingredientsKey, true);
        m_printAllergens = m_preferences->getBool(allergensKey, true);
        m_expiryMonthYearOnly = m_preferences->getBool(monthYearKey, false);
        // Three states: yes, no and never chosen. An absent key stays empty instead of becoming
        // false, and saveConfiguration skips the key while it is empty, so "never chosen" survives
        // a save and a reload.
        m_businessNameChoice = m_preferences->contains(businessNameKey)
            ? std::optional<bool>(m_preferences->getBool(businessNameKey))
            : std::nullopt;
        m_printBranchName = m_preferences->getBool(branchNameKey, false);
        m_customBusinessName = m_preferences->getString(customBusinessKey);
        m_customBranchName = m_preferences->getString(customBranchKey);
        m_customAddress = m_preferences->getString(customAddressKey);
        m_printAddress = m_preferences->getBool(printAddressKey, false);
        announce();

        auto printer = reloadPrinter();
        co_await std::move(printer);
        if (!self)
            co_return;
        auto language = LabelLanguageStore::loadLanguage();
        m_labelLanguage = co_await std::move(language);
        if (!self)
            co_return;
        auto dpi = LabelLanguageStore::loadDpi();
        m_dpi = co_await std::move(dpi);
        if (!self)
            co_return;
        auto media = LabelMediaStore::load();
        m_media = co_await std::move(media);
        if (!self)
            co_return;
        auto darkness = LabelDarknessStore::load();
        m_darkness = co_await std::move(darkness);
        if (!self)
            co_return;
        // Derived from the language just loaded, so it must follow loadLanguage to keep the two in
        // step.
        m_protocol = protocolForLanguage(m_labelLanguage);
        announce();

        auto method = LabelDriverPrinter::loadMethod();
        m_printMethod = co_await std::move(method);
        if (!self)
            co_return;
        auto name = LabelDriverPrinter::loadPrinterName();
        m_driverPrinterName = co_await std::move(name);
        if (!self)
            co_return;
        auto direct = LabelDriverPrinter::supportsDirectPrint();
        m_directPrintSupported = co_await std::move(direct);
        if (!self)
            co_return;
        auto roll = RollFormatStore::load();
        m_rollFormat = co_await std::move(roll);
        if (!self)
            co_return;
        announce();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        LabelConsole::error(QStringLiteral("Error loading label settings: ") + whatOf(e));
        // Values read since the last announcement are shown as well; settings not reached keep
        // what they had before.
        announce();
    }
}

QCoro::Task<> LabelPrintingController::reloadPrinter()
{
    QPointer<LabelPrintingController> self(this);
    auto loading = LabelPrinterStore::load();
    std::optional<ThermalPrinter> printer = co_await std::move(loading);
    if (!self)
        co_return;
    // The result waits in a local until the controller is known to be alive, and only then goes
    // into the member.
    m_labelPrinter = printer;
    emit printerSettingsChanged();
}

void LabelPrintingController::reloadConfiguration()
{
    _loadSavedConfiguration();
}

QCoro::Task<> LabelPrintingController::_loadSavedRows()
{
    const QJsonValue stored = m_rowStore->value(rowsKey);
    // Anything but an array leaves the present rows untouched.
    if (!stored.isArray())
        co_return;
    // The two lists are filled in step: entry i of m_savedRowItemIds belongs to row i. Whatever
    // adds to one here must add to the other.
    m_rows.clear();
    m_savedRowItemIds.clear();
    const QJsonArray list = stored.toArray();
    for (const QJsonValue& element : list) {
        if (!element.isObject())
            continue;
        QString error;
        const std::optional<LabelPrintRow> row
            = LabelPrintRow::fromJson(element.toObject(), &error);
        if (!row) {
            LabelConsole::error(QStringLiteral("Error loading saved rows: ") + error);
            // An entry that is not an object is skipped, but a row that does not read ends the
            // loop. With five entries, the second a number and the fourth unreadable, the first
            // and third are kept and the fifth is not looked at.
            break;
        }
        m_rows.append(*row);
        // The product list is not loaded yet, so the id is set aside for _restoreSavedRowItems.
        m_savedRowItemIds.append(valueText(element.toObject().value(QLatin1String("item_id"))));
    }
    emit rowsChanged();
}

void LabelPrintingController::_restoreSavedRowItems()
{
    // With no products the ids are kept, so a later call can still match them.
    if (m_products.isEmpty() || m_savedRowItemIds.isEmpty())
        return;
    QHash<QString, ProductPtr> byId;
    for (const ProductPtr& p : std::as_const(m_products))
        byId.insert(p->id, p);
    // The lengths can differ: with 4 rows and 3 ids only rows 0 to 2 are visited, and no index
    // leaves either list.
    const qsizetype shared = std::min(m_rows.size(), m_savedRowItemIds.size());
    for (qsizetype i = 0; i < shared; ++i) {
        const std::optional<QString>& id = m_savedRowItemIds.at(i);
        const LabelPrintRow& old = m_rows.at(i);
        // Passed over are rows saved without an id, rows that already have a product, which is not
        // overwritten, and ids the product list no longer holds.
        if (!id || old.selectedItem || !byId.contains(*id))
            continue;
        const Product& product = *byId.value(*id);
        LabelPrintRow restored = old;
        restored.selectedItem = product;
        // The unit that suits the product as it is now wins; the saved one is used only when the
        // product gives none.
        restored.weightUnit = LabelPrintingService::displayUnitFor(product);
        if (!restored.weightUnit)
            restored.weightUnit = old.weightUnit;
        restored.isWeightEnabled = isWeightEnabled(product);
        m_rows[i] = restored;
    }
    // Makes the restore a one-time step: later calls return at the first check.
    m_savedRowItemIds.clear();
    // Restored from what was saved: nothing new to write.
    emit rowsChanged();
}

// ---- settings

QCoro::Task<> LabelPrintingController::setStoreDetails(
    QString address, QString branchName, QString businessName)
{
    m_customAddress = address.trimmed();
    m_customBranchName = branchName.trimmed();
    m_customBusinessName = businessName.trimmed();
    // Sent before the write, so the screen shows the new texts even if storing them fails.
    emit optionsChanged();
    auto saving = saveConfiguration();
    co_await std::move(saving);
}

QCoro::Task<> LabelPrintingController::setRollFormat(RollFormat format)
{
    if (!format.isValid())
        co_return;
    m_rollFormat = format;
    emit rollFormatChanged();
    auto saving = RollFormatStore::save(format);
    co_await std::move(saving);
}

QCoro::Task<> LabelPrintingController::saveConfiguration()
{
    // Collected first, then written in order until one fails. If the allergens write fails, size,
    // language and ingredients are already stored and the keys after it keep their old values.
    QList<QPair<QString, QJsonValue>> writes;
    if (m_selectedSize)
        writes.append({ sizeKey, m_selectedSize->id });
    // The only printer setting written here. m_protocol is not stored, since loading derives it
    // from this language.
    writes.append({ LabelLanguageStore::languageKey, m_labelLanguage.id() });
    writes.append({ ingredientsKey, m_printIngredients });
    writes.append({ allergensKey, m_printAllergens });
    writes.append({ monthYearKey, m_expiryMonthYearOnly });
    if (m_businessNameChoice)
        writes.append({ businessNameKey, *m_businessNameChoice });
    writes.append({ branchNameKey, m_printBranchName });
    writes.append({ customBusinessKey, m_customBusinessName });
    writes.append({ customBranchKey, m_customBranchName });
    writes.append({ customAddressKey, m_customAddress });
    writes.append({ printAddressKey, m_printAddress });
    for (const auto& [key, value] : std::as_const(writes)) {
        if (!m_preferences->setValue(key, value)) {
            LabelConsole::error(
                QStringLiteral("Error saving label configuration: ") + m_preferences->lastError());
            co_return;
        }
    }
}

void LabelPrintingController::requestSaveConfiguration()
{
    saveConfiguration();
}

// ---- small setters

void LabelPrintingController::setErrorMessage(const QString& text)
{
    // exchange hands back the old text, so the signal goes out only on a real change; setting the
    // same message twice emits once.
    if (std::exchange(m_errorMessage, text) != text)
        emit errorMessageChanged();
}

void LabelPrintingController::setLoading(bool on)
{
    if (std::exchange(m_isLoading, on) != on)
        emit loadingChanged();
}

void LabelPrintingController::setPrinting(bool on)
{
    if (std::exchange(m_isPrinting, on) != on)
        emit printingChanged();
}

void LabelPrintingController::notice(
    const QString& kind, const QString& title, const QString& message, qint64 ms)
{
    AppSnackbar::instance().showTitled(kind, title, message, ms);
}

} // namespace labelprint
