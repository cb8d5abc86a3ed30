#include "LabelPrintingController.h"

#include "AppSnackbar.h"
#include "Clock.h"
#include "LabelCommandBuilders.h"
#include "LabelConsole.h"
#include "LabelDarknessStore.h"
#include "LabelDriverPrinter.h"
#include "LabelFileOpener.h"
#include "LabelLanguageStore.h"
#include "LabelMediaStore.h"
#include "LabelPdfBuilder.h"
#include "LabelPrinterStore.h"
#include "MenuViewModel.h"
#include "Preferences.h"
#include "PrinterManager.h"
#include "RollFormatStore.h"
#include "ServiceRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <algorithm>
#include <stdexcept>

namespace labelprint {

namespace {

    QString whatOf(const std::exception& e)
    {
        return QString::fromUtf8(e.what());
    }

    std::optional<QString> textOf(const QJsonValue& value)
    {
        if (value.isString())
            return value.toString();
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 17);
        return std::nullopt;
    }

    QString firstOf(const std::optional<QString>& typed, const std::optional<QString>& stored,
        const QString& fallback)
    {
        return typed ? *typed : stored.value_or(fallback);
    }

    // "2026-05-31", "2026-05-31T00:00:00", with or without a zone.
    std::optional<QDateTime> parseExpiry(const QString& text)
    {
        QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime::fromString(text, Qt::ISODate);
        if (!at.isValid()) {
            const QDate day = QDate::fromString(text, Qt::ISODate);
            if (day.isValid())
                at = day.startOfDay();
        }
        if (!at.isValid())
            return std::nullopt;
        return at;
    }

} // namespace

LabelPrintingController::LabelPrintingController(
    PrinterManager* printers, Preferences* preferences, Preferences* rowStore, QObject* parent)
    : QObject(parent)
    , m_labelService(printers ? printers : registry().find<PrinterManager>())
    , m_printers(printers ? printers : registry().find<PrinterManager>())
    , m_preferences(preferences ? preferences : &Preferences::instance())
    , m_rowStore(rowStore ? rowStore : &Preferences::keyValueStore())
{
    for (auto changed : { &LabelPrintingController::rowsChanged,
             &LabelPrintingController::selectionChanged, &LabelPrintingController::optionsChanged,
             &LabelPrintingController::productsChanged })
        connect(this, changed, this, &LabelPrintingController::previewChanged);
}

LabelPrintingController::~LabelPrintingController() = default;

void LabelPrintingController::onInit()
{
    if (std::exchange(m_initStarted, true))
        return;
    _initialize();
}

// ---- loading

QCoro::Task<> LabelPrintingController::_initialize()
{
    QPointer<LabelPrintingController> self(this);
    try {
        setLoading(true);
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
        if (m_rows.isEmpty())
            addRow();
        setLoading(false);
        auto loading = loadProducts();
        co_await std::move(loading);
        if (!self)
            co_return;
        _restoreSavedRowItems();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        setErrorMessage(QStringLiteral("Failed to initialize: ") + whatOf(e));
        setLoading(false);
    }
}

QCoro::Task<> LabelPrintingController::loadProducts()
{
    if (m_isLoadingProducts)
        co_return;
    m_isLoadingProducts = true;
    emit productsChanged();
    QPointer<LabelPrintingController> self(this);
    QPointer<MenuViewModel> menu = registry().find<MenuViewModel>();
    try {
        if (!menu)
            throw std::runtime_error("the menu is not registered");
        auto loading = menu->loadAllProducts();
        QList<ProductPtr> all = co_await std::move(loading);
        if (!self)
            co_return;
        all.removeAll(nullptr);
        std::stable_sort(all.begin(), all.end(), [](const ProductPtr& a, const ProductPtr& b) {
            return a->name.toLower() < b->name.toLower();
        });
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
        if (!m_selectedTemplate && !list.isEmpty())
            m_selectedTemplate = list.first();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        LabelConsole::error(QStringLiteral("Error loading templates: ") + whatOf(e));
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
        if (m_preferences->contains(LabelLanguageStore::languageKey))
            m_protocol = _printerProtocolFromString(
                m_preferences->getString(LabelLanguageStore::languageKey));
        m_printIngredients = m_preferences->getBool(ingredientsKey, true);
        m_printAllergens = m_preferences->getBool(allergensKey, true);
        m_expiryMonthYearOnly = m_preferences->getBool(monthYearKey, false);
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
    if (!stored.isArray())
        co_return;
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
            break;
        }
        m_rows.append(*row);
        m_savedRowItemIds.append(textOf(element.toObject().value(QLatin1String("item_id"))));
    }
    emit rowsChanged();
}

void LabelPrintingController::_restoreSavedRowItems()
{
    if (m_products.isEmpty() || m_savedRowItemIds.isEmpty())
        return;
    QHash<QString, ProductPtr> byId;
    for (const ProductPtr& p : std::as_const(m_products))
        byId.insert(p->id, p);
    const qsizetype shared = std::min(m_rows.size(), m_savedRowItemIds.size());
    for (qsizetype i = 0; i < shared; ++i) {
        const std::optional<QString>& id = m_savedRowItemIds.at(i);
        const LabelPrintRow& old = m_rows.at(i);
        if (!id || old.selectedItem || !byId.contains(*id))
            continue;
        const Product& product = *byId.value(*id);
        LabelPrintRow restored = old;
        restored.selectedItem = product;
        restored.weightUnit = LabelPrintingService::displayUnitFor(product);
        if (!restored.weightUnit)
            restored.weightUnit = old.weightUnit;
        restored.isWeightEnabled = isWeightEnabled(product);
        m_rows[i] = restored;
    }
    m_savedRowItemIds.clear();
    // Restored from what was saved: nothing new to write.
    emit rowsChanged();
}

// ---- rows

void LabelPrintingController::setRows(QList<LabelPrintRow> rows, bool save)
{
    m_rows = std::move(rows);
    emit rowsChanged();
    if (save)
        _saveRows();
}

void LabelPrintingController::addRow()
{
    auto rows = m_rows;
    rows.append(LabelPrintRow::empty());
    setRows(rows);
}

void LabelPrintingController::updateRow(int index, const LabelPrintRow& row)
{
    if (index < 0 || index >= m_rows.size())
        return;
    auto rows = m_rows;
    rows[index] = row;
    setRows(rows);
}

void LabelPrintingController::deleteRow(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    auto rows = m_rows;
    rows.removeAt(index);
    setRows(rows);
}

void LabelPrintingController::clearAllRows()
{
    setRows({ LabelPrintRow::empty() });
}

void LabelPrintingController::selectItemForRow(int index, const Product& product)
{
    if (index < 0 || index >= m_rows.size())
        return;
    LabelPrintRow::Changes changes;
    changes.selectedItem = product;
    changes.weightUnit = LabelPrintingService::displayUnitFor(product);
    changes.isWeightEnabled = isWeightEnabled(product);
    changes.clearPackQuantity = true;
    updateRow(index, m_rows.at(index).copyWith(changes));
    _autoFillInventoryData(index, product);
}

void LabelPrintingController::selectProductForRow(int index, const QString& productId)
{
    if (const ProductPtr product = productById(productId))
        selectItemForRow(index, *product);
}

QCoro::Task<> LabelPrintingController::_autoFillInventoryData(int index, Product product)
{
    if (index < 0 || index >= m_rows.size())
        co_return;
    // Rows may be added, deleted or replaced while the back office thinks:
    // the answer belongs to this row only, wherever it is by then.
    const QString uid = m_rows.at(index).uid;
    QPointer<LabelPrintingController> self(this);
    auto asking = m_labelService.getInventoryData(product.id);
    const std::optional<QJsonObject> data = co_await std::move(asking);
    if (!self || !data)
        co_return;
    const int now = indexOfUid(uid);
    if (now < 0) {
        LabelConsole::line(QStringLiteral("Inventory data for a removed row dropped"));
        co_return;
    }
    LabelPrintRow::Changes changes;
    const QJsonValue expiry = data->value(QLatin1String("expiry_date"));
    if (!expiry.isUndefined() && !expiry.isNull()) {
        const std::optional<QDateTime> at = parseExpiry(expiry.toString());
        if (!at) {
            LabelConsole::error(
                QStringLiteral("Error auto-filling inventory data: bad expiry date ")
                + expiry.toVariant().toString());
            co_return;
        }
        changes.expiryDate = at;
    }
    changes.batchNumber = textOf(data->value(QLatin1String("batch_number")));
    updateRow(now, m_rows.at(now).copyWith(changes));
}

void LabelPrintingController::updateBatchNumber(int index, const QString& text)
{
    if (index < 0 || index >= m_rows.size())
        return;
    LabelPrintRow row = m_rows.at(index);
    row.batchNumber = text;
    updateRow(index, row);
}

void LabelPrintingController::generateAutoBatch(int index)
{
    updateBatchNumber(index, LabelPrintingService::generateBatchNumber());
}

void LabelPrintingController::updatePackQuantity(int index, std::optional<int> value)
{
    if (index < 0 || index >= m_rows.size())
        return;
    LabelPrintRow row = m_rows.at(index);
    row.packQuantity = value;
    updateRow(index, row);
}

void LabelPrintingController::_saveRows()
{
    QJsonArray list;
    for (const LabelPrintRow& row : std::as_const(m_rows))
        list.append(row.toJson());
    if (!m_rowStore->setValue(rowsKey, list))
        LabelConsole::error(QStringLiteral("Error saving label rows: ") + m_rowStore->lastError());
}

int LabelPrintingController::indexOfUid(const QString& uid) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).uid == uid)
            return i;
    return -1;
}

// ---- settings

QCoro::Task<> LabelPrintingController::setStoreDetails(
    QString address, QString branchName, QString businessName)
{
    m_customAddress = address.trimmed();
    m_customBranchName = branchName.trimmed();
    m_customBusinessName = businessName.trimmed();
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
    QList<QPair<QString, QJsonValue>> writes;
    if (m_selectedSize)
        writes.append({ sizeKey, m_selectedSize->id });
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

// ---- printing

bool LabelPrintingController::validateRows()
{
    const auto fail = [this](const QString& text) {
        setErrorMessage(text);
        return false;
    };
    if (m_rows.isEmpty())
        return fail(QStringLiteral("Please add at least one item"));
    if (printableRows().isEmpty())
        return fail(QStringLiteral("Please fill in all required fields"));
    const QString checkRoll
        = QStringLiteral("Please check the roll format (label size, labels across, gap)");
    const QString chooseTemplate = QStringLiteral("Please select a label template");
    if (usesDriver()) {
        if (m_directPrintSupported && m_driverPrinterName.isEmpty())
            return fail(QStringLiteral(
                "Please choose a label printer in Label Printer Settings (the Settings icon)"));
        if (!m_rollFormat.isValid())
            return fail(checkRoll);
        if (!m_selectedTemplate)
            return fail(chooseTemplate);
    } else {
        if (!m_labelPrinter)
            return fail(QStringLiteral("Please select a label printer"));
        if (isCommandLanguage(m_labelLanguage)) {
            if (!m_rollFormat.isValid())
                return fail(checkRoll);
        } else if (!m_selectedSize) {
            return fail(QStringLiteral("Please select a label size"));
        }
        if (!m_selectedTemplate)
            return fail(chooseTemplate);
    }
    setErrorMessage(QString());
    return true;
}

QCoro::Task<> LabelPrintingController::printAllLabels()
{
    if (!validateRows()) {
        notice(QStringLiteral("error"), QStringLiteral("Validation Error"), m_errorMessage,
            AppSnackbar::displayMs);
        co_return;
    }
    QPointer<LabelPrintingController> self(this);
    try {
        setPrinting(true);
        const QList<LabelPrintRow> rows = printableRows();
        int total = 0;
        for (const LabelPrintRow& row : rows)
            total += row.quantity;
        notice(QStringLiteral("info"), QStringLiteral("Printing"),
            QStringLiteral("Printing %1 labels...").arg(total), 2000);
        const LabelTemplateType type = _getTemplateType(selectedTemplateId());
        auto notices = std::make_shared<QStringList>();
        bool done = false;
        if (usesDriver()) {
            auto printing = _printViaDriver(rows);
            done = co_await std::move(printing);
        } else if (isCommandLanguage(m_labelLanguage)) {
            auto printing = _printViaCommands(rows);
            done = co_await std::move(printing);
        } else {
            if (!m_selectedSize || !m_labelPrinter)
                throw std::runtime_error("no label printer or size");
            const LabelWarningSink sink = [notices](const QString& text) {
                if (!notices->contains(text))
                    notices->append(text);
            };
            auto printing = m_labelService.printLabels(
                rows, type, *m_selectedSize, *m_labelPrinter, m_protocol, contentOptions(), sink);
            const LabelPrintOutcome outcome = co_await std::move(printing);
            // A run that left labels out is no success: the rows stay.
            done = outcome.complete();
        }
        if (!self)
            co_return;
        setPrinting(false);
        if (!notices->isEmpty())
            notice(QStringLiteral("warning"), QStringLiteral("Label text shortened"),
                notices->join(QLatin1Char('\n')), shortenedMs);
        if (done) {
            notice(QStringLiteral("success"), QStringLiteral("Success"),
                QStringLiteral("Labels printed successfully"), AppSnackbar::displayMs);
            clearAllRows();
        } else {
            notice(QStringLiteral("error"), QStringLiteral("Error"),
                QStringLiteral("Failed to print some labels"), AppSnackbar::displayMs);
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        setPrinting(false);
        notice(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Printing failed: ") + whatOf(e), AppSnackbar::displayMs);
    }
}

QCoro::Task<bool> LabelPrintingController::_printViaCommands(QList<LabelPrintRow> rows)
{
    QPointer<LabelPrintingController> self(this);
    QList<int> sources;
    const QList<LabelData> labels = _labelsFor(rows, &sources);
    const QList<LabelCommandJob> jobs = groupCommandJobs(labels, sources, m_rollFormat.columns);
    if (!m_printers)
        throw std::runtime_error("the print manager is not available");
    auto starting = m_printers->initialize();
    co_await std::move(starting);
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (!self || !m_printers)
            co_return false;
        const LabelCommandJob& job = jobs.at(i);
        const QByteArray bytes = LabelCommandBuilders::forLanguage(m_labelLanguage, m_darkness,
            m_dpi, m_rollFormat, job.labels, m_media, selectedTemplateId(), job.copies);
        auto sending = m_printers->printRawBytes(*m_labelPrinter, bytes);
        const PrintResult result = co_await std::move(sending);
        if (!self)
            co_return false;
        if (!result.success) {
            notice(QStringLiteral("error"), QStringLiteral("Print failed"), result.message,
                printFailedMs);
            co_return false;
        }
        // The printer takes each job before the next arrives.
        if (i + 1 < jobs.size())
            co_await Clock::instance().sleep(job.copies * copyPauseMs + jobPauseMs);
    }
    co_return true;
}

QCoro::Task<bool> LabelPrintingController::_printViaDriver(QList<LabelPrintRow> rows)
{
    QPointer<LabelPrintingController> self(this);
    const QList<LabelData> labels = _labelsFor(rows);
    const RollFormat format = m_rollFormat;
    const QString templateId = selectedTemplateId();
    const int across = std::max(1, format.columns);
    for (qsizetype start = 0; start < labels.size(); start += across) {
        auto building = LabelPdfBuilder::build(format, labels.mid(start, across), templateId);
        const QByteArray pdf = co_await std::move(building);
        auto printing = LabelDriverPrinter::print(format, pdf);
        const std::optional<QString> failure = co_await std::move(printing);
        if (!self)
            co_return false;
        if (failure) {
            notice(
                QStringLiteral("error"), QStringLiteral("Print failed"), *failure, printFailedMs);
            co_return false;
        }
        if (start + across < labels.size())
            co_await Clock::instance().sleep(driverPauseMs);
    }
    co_return true;
}

QCoro::Task<> LabelPrintingController::openPdfPreview()
{
    const QList<LabelPrintRow> rows = printableRows();
    if (rows.isEmpty() || !m_selectedTemplate) {
        notice(QStringLiteral("error"), QStringLiteral("Nothing to preview"),
            rows.isEmpty() ? QStringLiteral("Fill in at least one row first")
                           : QStringLiteral("Please select a label template"),
            AppSnackbar::displayMs);
        co_return;
    }
    QPointer<LabelPrintingController> self(this);
    try {
        const QList<LabelData> labels = _labelsFor(rows);
        const RollFormat format = m_rollFormat;
        auto building = LabelPdfBuilder::build(format, labels, selectedTemplateId());
        const QByteArray pdf = co_await std::move(building);
        if (!self)
            co_return;
        const QString path = QDir::tempPath() + QLatin1Char('/') + previewFileName;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(file.errorString().toStdString());
        if (file.write(pdf) != pdf.size() || !file.flush())
            throw std::runtime_error(file.errorString().toStdString());
        file.close();
        notice(QStringLiteral("info"), QStringLiteral("Label PDF"),
            pdfNotice(int(labels.size()), format.columns), pdfNoticeMs);
        QString error;
        if (!LabelFileOpener::instance().open(path, &error))
            throw std::runtime_error(error.toStdString());
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        notice(QStringLiteral("error"), QStringLiteral("Could not open PDF"), whatOf(e),
            AppSnackbar::displayMs);
    }
}

QString LabelPrintingController::pdfNotice(int labels, int columns)
{
    const int across = std::max(1, columns);
    const int pages = (labels + across - 1) / across;
    return QStringLiteral("%1 page%2, %3 label%4 — opening…")
        .arg(pages)
        .arg(pages == 1 ? QString() : QStringLiteral("s"))
        .arg(labels)
        .arg(labels == 1 ? QString() : QStringLiteral("s"));
}

LabelData LabelPrintingController::previewLabelData() const
{
    for (const LabelPrintRow& row : m_rows)
        if (row.selectedItem)
            return m_labelService.buildLabelData(*row.selectedItem, row, contentOptions());
    const QDateTime now = Clock::instance().now();
    LabelData sample { .productName = QStringLiteral("Sample Product"),
        .price = 99.0,
        .pluCode = QStringLiteral("1234567"),
        .netWeight = 250.0,
        .weightUnit = QStringLiteral("g"),
        .packagingDate = now,
        .expiryDate = now.addDays(30),
        .expiryMonthYearOnly = m_expiryMonthYearOnly,
        .batchNumber = QStringLiteral("B001"),
        .fssaiLicense
        = LabelPrintingService::_branchFssai().value_or(QStringLiteral("12345678901234")),
        .ingredients = QStringLiteral("Sugar, wheat flour, milk solids, edible vegetable oil"),
        .allergens = QStringList { QStringLiteral("Milk"), QStringLiteral("Gluten") },
        .storageInstructions = QStringLiteral("Store in a cool, dry place") };
    if (printBusinessName())
        sample.manufacturerName = firstOf(_typed(m_customBusinessName),
            LabelPrintingService::businessNameForLabels(), QStringLiteral("Your Business"));
    if (const QString address = labelAddress(); !address.isEmpty())
        sample.manufacturerAddress = address;
    if (m_printBranchName)
        sample.branchName = firstOf(_typed(m_customBranchName),
            LabelPrintingService::branchNameForLabels(), QStringLiteral("Main Branch"));
    return sample;
}

QList<LabelData> LabelPrintingController::_labelsFor(
    const QList<LabelPrintRow>& rows, QList<int>* sources) const
{
    QList<LabelData> labels;
    const LabelContentOptions options = contentOptions();
    for (int i = 0; i < rows.size(); ++i) {
        const LabelPrintRow& row = rows.at(i);
        if (!isPrintable(row))
            continue;
        const LabelData data = m_labelService.buildLabelData(*row.selectedItem, row, options);
        for (int copy = 0; copy < row.quantity; ++copy) {
            labels.append(data);
            if (sources)
                sources->append(i);
        }
    }
    return labels;
}

LabelContentOptions LabelPrintingController::contentOptions() const
{
    LabelContentOptions options;
    options.address = labelAddress();
    options.branchName = m_customBranchName;
    options.businessName = m_customBusinessName;
    options.expiryMonthYearOnly = m_expiryMonthYearOnly;
    options.printAllergens = m_printAllergens;
    options.printBranchName = m_printBranchName;
    options.printBusinessName = printBusinessName();
    options.printIngredients = m_printIngredients;
    return options;
}

QList<LabelPrintRow> LabelPrintingController::printableRows() const
{
    QList<LabelPrintRow> out;
    for (const LabelPrintRow& row : m_rows)
        if (isPrintable(row))
            out.append(row);
    return out;
}

// ---- state

QVariantList LabelPrintingController::rowMaps() const
{
    QVariantList out;
    for (const LabelPrintRow& row : m_rows) {
        QVariantMap map { { QStringLiteral("uid"), row.uid },
            { QStringLiteral("itemId"), row.selectedItem ? row.selectedItem->id : QString() },
            { QStringLiteral("itemName"), row.selectedItem ? row.selectedItem->name : QString() },
            { QStringLiteral("quantity"), row.quantity },
            { QStringLiteral("weight"), row.weight ? QVariant(*row.weight) : QVariant() },
            { QStringLiteral("weightUnit"), row.weightUnit.value_or(QString()) },
            { QStringLiteral("isWeightEnabled"), row.isWeightEnabled },
            { QStringLiteral("expiryDate"),
                row.expiryDate ? QVariant(*row.expiryDate) : QVariant() },
            { QStringLiteral("batchNumber"), row.batchNumber.value_or(QString()) },
            { QStringLiteral("packQuantity"),
                row.packQuantity ? QVariant(*row.packQuantity) : QVariant() },
            { QStringLiteral("printable"), isPrintable(row) },
            { QStringLiteral("weightText"), weightText(row.weight) },
            { QStringLiteral("expiryDay"), row.expiryText(false) },
            { QStringLiteral("expiryMonth"), row.expiryText(true) } };
        // Pieces in a pack only for a piece product that is not weighed.
        const bool pieces = row.selectedItem && !row.isWeightEnabled
            && LabelPrintingService::isPieceItem(*row.selectedItem);
        QString packHint;
        if (pieces)
            packHint = LabelPrintingService::packQuantityHint(*row.selectedItem, row).value_or(QString());
        if (row.packQuantity && *row.packQuantity < 1)
            packHint = QStringLiteral("1 to 999");
        map.insert(QStringLiteral("piecesEnabled"), pieces);
        map.insert(QStringLiteral("packHint"), packHint);
        out.append(map);
    }
    return out;
}

QVariantList LabelPrintingController::templateMaps() const
{
    QVariantList out;
    for (const LabelTemplate& t : m_templates)
        out.append(t.toJson().toVariantMap());
    return out;
}

LabelPrintingController::ProductPtr LabelPrintingController::productById(const QString& id) const
{
    for (const ProductPtr& p : m_products)
        if (p->id == id)
            return p;
    return nullptr;
}

QVariantMap LabelPrintingController::rollFormatMap() const
{
    return { { QStringLiteral("labelWidthMm"), m_rollFormat.labelWidthMm },
        { QStringLiteral("labelHeightMm"), m_rollFormat.labelHeightMm },
        { QStringLiteral("columns"), m_rollFormat.columns },
        { QStringLiteral("gapMm"), m_rollFormat.gapMm },
        { QStringLiteral("rowGapMm"), m_rollFormat.rowGapMm },
        { QStringLiteral("shiftXMm"), m_rollFormat.shiftXMm } };
}

QString LabelPrintingController::selectedTemplateId() const
{
    return m_selectedTemplate ? m_selectedTemplate->id : QString();
}

void LabelPrintingController::setSelectedTemplateId(const QString& id)
{
    for (const LabelTemplate& t : std::as_const(m_templates)) {
        if (t.id == id && selectedTemplateId() != id) {
            m_selectedTemplate = t;
            emit selectionChanged();
            emit optionsChanged();
        }
    }
}

QString LabelPrintingController::selectedSizeId() const
{
    return m_selectedSize ? m_selectedSize->id : QString();
}

void LabelPrintingController::setSelectedSizeId(const QString& id)
{
    const std::optional<LabelSize> size = LabelSize::getById(id);
    if (!size || selectedSizeId() == id)
        return;
    m_selectedSize = size;
    emit selectionChanged();
}

void LabelPrintingController::setPrintIngredients(bool on)
{
    if (std::exchange(m_printIngredients, on) != on)
        emit optionsChanged();
}

void LabelPrintingController::setPrintAllergens(bool on)
{
    if (std::exchange(m_printAllergens, on) != on)
        emit optionsChanged();
}

void LabelPrintingController::setExpiryMonthYearOnly(bool on)
{
    if (std::exchange(m_expiryMonthYearOnly, on) != on)
        emit optionsChanged();
}

void LabelPrintingController::setBusinessNameChoice(bool on)
{
    if (std::exchange(m_businessNameChoice, on) != on)
        emit optionsChanged();
}

QVariant LabelPrintingController::businessNameChoiceValue() const
{
    return m_businessNameChoice ? QVariant(*m_businessNameChoice) : QVariant();
}

void LabelPrintingController::setBusinessNameChoiceValue(const QVariant& value)
{
    // Once chosen the switch never goes back to automatic.
    if (value.isValid() && !value.isNull())
        setBusinessNameChoice(value.toBool());
}

void LabelPrintingController::setPrintBranchName(bool on)
{
    if (std::exchange(m_printBranchName, on) != on)
        emit optionsChanged();
}

void LabelPrintingController::setPrintAddress(bool on)
{
    if (std::exchange(m_printAddress, on) != on)
        emit optionsChanged();
}

// ---- derived

int LabelPrintingController::totalLabels() const
{
    int total = 0;
    for (const LabelPrintRow& row : m_rows)
        if (isPrintable(row))
            total += row.quantity;
    return total;
}

bool LabelPrintingController::usesRollFormat() const
{
    return usesDriver() || isCommandLanguage(m_labelLanguage);
}

QString LabelPrintingController::labelAddress() const
{
    if (!m_printAddress)
        return QString();
    return firstOf(
        _typed(m_customAddress), LabelPrintingService::branchAddressForLabels(), QString());
}

bool LabelPrintingController::printBusinessName() const
{
    if (m_businessNameChoice)
        return *m_businessNameChoice;
    return selectedTemplateId() == QLatin1String("full_compliance");
}

bool LabelPrintingController::isPrintable(const LabelPrintRow& row)
{
    return LabelPrintingService::isValidRow(row);
}

bool LabelPrintingController::isWeightEnabled(const Product& product)
{
    const int type = product.unitType.value_or(0);
    return type == 2 || type == 3;
}

LabelTemplateType LabelPrintingController::_getTemplateType(const QString& id)
{
    if (id == QLatin1String("compliance_basic"))
        return LabelTemplateType::complianceBasic;
    if (id == QLatin1String("full_compliance"))
        return LabelTemplateType::fullCompliance;
    if (id == QLatin1String("retail"))
        return LabelTemplateType::retail;
    if (id == QLatin1String("minimal"))
        return LabelTemplateType::minimal;
    return LabelTemplateType::simple;
}

PrinterProtocol LabelPrintingController::_printerProtocolFromString(const QString& text)
{
    const QString id = text.toLower();
    if (id == QLatin1String("zpl"))
        return PrinterProtocol::zpl;
    if (id == QLatin1String("epl"))
        return PrinterProtocol::epl;
    if (id == QLatin1String("autodetect") || id == QLatin1String("auto_detect"))
        return PrinterProtocol::autoDetect;
    return PrinterProtocol::escPos;
}

PrinterProtocol LabelPrintingController::protocolForLanguage(LabelLanguage language)
{
    switch (language) {
    case LabelLanguage::zpl:
        return PrinterProtocol::zpl;
    case LabelLanguage::epl:
        return PrinterProtocol::epl;
    case LabelLanguage::autoDetect:
        return PrinterProtocol::autoDetect;
    default:
        return PrinterProtocol::escPos;
    }
}

bool LabelPrintingController::isCommandLanguage(LabelLanguage language)
{
    return language == LabelLanguage::cpcl || language == LabelLanguage::tspl
        || language == LabelLanguage::zpl || language == LabelLanguage::epl;
}

std::optional<QString> LabelPrintingController::_typed(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// ---- small setters

void LabelPrintingController::setErrorMessage(const QString& text)
{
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
