// The label printer panel's checks, run on the values as they stand on the
// panel: a test label, a feed to the next label, the test label's commands
// on the clipboard, and the search for printers of the chosen connection.

#include "LabelPrinterSettingsController.h"

#include "Clock.h"
#include "LabelCommandBuilders.h"
#include "LabelDriverPrinter.h"
#include "LabelPdfBuilder.h"
#include "PrinterManager.h"
#include "PrinterProvider.h"
#include "RollFormatStore.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>

#include <cmath>
#include <stdexcept>

namespace {

// Shared by the command route and the driver route, so both test labels are laid out from the same
// template; the route through printLabel() names its template by LabelTemplateType instead.
const QString panelTestTemplate = QStringLiteral("simple");

QString checkError(const std::exception& e)
{
    // Reads the message as UTF-8, so printer and roll errors with accented text reach the snack or
    // the log intact.
    return QString::fromUtf8(e.what());
}

// 51 and 50.5: no decimals for a whole number, else one.
QString panelMillimetres(double value)
{
    // A value that is not whole is rounded to one decimal and keeps it even when that decimal is
    // zero: 25.44 gives "25.4" and 3.04 gives "3.0".
    return value == std::trunc(value) ? QString::number(qint64(value))
                                      : QString::number(value, 'f', 1);
}

// An error the panel does not show goes to the log as uncaught.
void panelUncaught(const QString& error)
{
    qCritical().noquote() << QStringLiteral("[LabelPrinterSettings] Uncaught error: ") + error;
}

} // namespace

namespace labelprint {

// The packaging date is the moment of the call, so two test labels made at different times carry
// different data. No expiry date is set.
LabelData LabelPrinterSettingsController::testLabel()
{
    return LabelData { .productName = QStringLiteral("TEST LABEL"),
        .price = 99.0,
        .pluCode = QStringLiteral("1234"),
        .packagingDate = Clock::instance().now(),
        .expiryMonthYearOnly = false };
}

// Makes the bytes for exactly one copy of the test label. _testPrintCommandLanguage() sends them
// and _copyTestCommands() puts them on the clipboard, so for the same settings and roll both go
// through the same builder.
QByteArray LabelPrinterSettingsController::testCommands(LabelLanguage language,
    std::optional<int> darkness, int dpi, const RollFormat& format, LabelMedia media)
{
    return LabelCommandBuilders::forLanguage(
        language, darkness, dpi, format, { testLabel() }, media, panelTestTemplate, 1);
}

::LabelSize LabelPrinterSettingsController::_toLibrarySize(const QString& sizeId)
{
    // Sizes are matched by their exact id; "3x2" and any id not named here end up as 3x2.
    if (sizeId == QLatin1String("2x1"))
        return ::LabelSize::size2x1;
    if (sizeId == QLatin1String("4x6"))
        return ::LabelSize::size4x6;
    return ::LabelSize::size3x2;
}

std::optional<LabelDimensions> LabelPrinterSettingsController::testDimensions(
    const RollFormat& format, int dpi)
{
    // The limits themselves are accepted: a 10 × 10 mm label at 100 dpi gets dimensions, while a
    // 9.5 mm wide one, or any label at 96 dpi, gets none and printLabel() is called without them.
    if (format.labelWidthMm < 10 || format.labelHeightMm < 10 || dpi < 100)
        return std::nullopt;
    return LabelDimensions { format.labelWidthMm, format.labelHeightMm, dpi };
}

bool LabelPrinterSettingsController::isStartingSize(const RollFormat& format)
{
    // The comparison is exact and leaves the gap out: 76 × 51 mm in one column counts as the
    // starting size with any row gap, but 76.2 × 50.8 mm does not.
    return format.labelWidthMm == 76 && format.labelHeightMm == 51 && format.columns == 1;
}

QString LabelPrinterSettingsController::rollNoticeFor(const RollFormat& format)
{
    // For a 76 × 51 mm roll, one column and a 3 mm gap this reads "Printing on labels 76 × 51 mm,
    // 1 across, 3 mm gap between labels".
    return QStringLiteral("Printing on labels ") + panelMillimetres(format.labelWidthMm)
        + QStringLiteral(" \u00D7 ") + panelMillimetres(format.labelHeightMm) + QStringLiteral(" mm, ")
        + QString::number(format.columns) + QStringLiteral(" across, ")
        + panelMillimetres(format.rowGapMm) + QStringLiteral(" mm gap between labels");
}

QString LabelPrinterSettingsController::rollNoticeDetailFor(const RollFormat& format)
{
    if (!isStartingSize(format))
        return QStringLiteral(
            "Must match the labels on the roll. Change it in Roll Format on the Print Labels screen.");
    return QStringLiteral("This is the starting size (3\u2033 \u00D7 2\u2033) and may not match "
                          "your roll. For 2\u2033 \u00D7 1\u2033 labels choose \"51 \u00D7 25 mm "
                          "(2\u2033 \u00D7 1\u2033)\" in Roll Format on the Print Labels screen "
                          "and enter the real gap between labels. Otherwise labels print split "
                          "across two or come out blank.");
}

void LabelPrinterSettingsController::testPrint()
{
    // QCoro starts a task as soon as it is called, and dropping the returned task does not cancel
    // it. The print therefore runs on after this returns, and its outcome comes back through
    // snack() and busyChanged.
    _testPrint();
}

void LabelPrinterSettingsController::alignRoll()
{
    _alignRoll();
}

void LabelPrinterSettingsController::copyTestCommands()
{
    _copyTestCommands();
}

void LabelPrinterSettingsController::searchPrinters()
{
    _searchPrinters();
}

QCoro::Task<> LabelPrinterSettingsController::_testPrint()
{
    // The driver route needs no printer from the form and sets the testing flag itself, so it has
    // to branch off before either is touched here.
    if (m_method == QLatin1String("driver")) {
        auto driver = _testPrintViaDriver();
        co_await std::move(driver);
        co_return;
    }
    // On bad input _buildPrinterFromForm() has already shown the reason, so an empty result just
    // ends the test.
    const std::optional<ThermalPrinter> printer = _buildPrinterFromForm();
    if (!printer)
        co_return;
    // The form may change, or the panel may be closed, during any co_await below. The values are
    // copied up front so that the whole test uses the settings as they stood at the click, and
    // self tells afterwards whether the panel still exists.
    QPointer<LabelPrinterSettingsController> self(this);
    const LabelLanguage language = m_language;
    const int dpi = m_dpi;
    const QString sizeId = m_labelSizeId;
    const bool command = commandLanguage();
    const std::optional<int> darkness = m_darkness;
    const LabelMedia media = m_media;
    setTesting(true);
    try {
        // The manager can be deleted during a wait as well; the QPointer then turns null, which is
        // why it is looked at again after the roll has loaded.
        QPointer<PrinterManager> manager = m_printers;
        if (!manager)
            throw std::runtime_error("the print manager is not available");
        auto starting = manager->initialize();
        co_await std::move(starting);
        if (command) {
            auto sending = _testPrintCommandLanguage(
                manager, *printer, { language, darkness, dpi, media });
            co_await std::move(sending);
        } else {
            auto rollLoad = RollFormatStore::load();
            const RollFormat roll = co_await std::move(rollLoad);
            if (!manager)
                throw std::runtime_error("the print manager is not available");
            // Reached for languages that are not command languages. ESC/POS is asked for by name,
            // any other is left to autoDetect, and testDimensions() may pass no dimensions.
            auto printing = manager->printLabel(*printer, testLabel(), _toLibrarySize(sizeId),
                language == LabelLanguage::escPos ? PrinterProtocol::escPos
                                                  : PrinterProtocol::autoDetect,
                LabelTemplateType::simple, testDimensions(roll, dpi));
            const PrintResult result = co_await std::move(printing);
            if (result.success)
                snack(QStringLiteral("Success"), QStringLiteral("Test label sent to the printer"));
            else
                snack(QStringLiteral("Error"), QStringLiteral("Test print failed: ") + result.message,
                    true);
        }
    } catch (const std::exception& e) {
        snack(QStringLiteral("Error"), QStringLiteral("Test print failed: ") + checkError(e), true);
    }
    // The flag lives in the panel, so it is cleared only while the panel exists. Both success and
    // failure come through here, as the catch above does not return.
    if (self)
        setTesting(false);
}

// Does no error handling or flag setting of its own: whatever it throws is raised again at the
// co_await in _testPrint(), which shows it and clears the testing flag.
QCoro::Task<> LabelPrinterSettingsController::_testPrintCommandLanguage(
    PrinterManager* manager, ThermalPrinter printer, CommandSettings settings)
{
    QPointer<PrinterManager> printers(manager);
    auto rollLoad = RollFormatStore::load();
    const RollFormat roll = co_await std::move(rollLoad);
    // Also catches a manager that went away during initialize(), since it then arrives here as
    // null.
    if (!printers)
        throw std::runtime_error("the print manager is not available");
    auto sending
        = printers->printRawBytes(printer,
        testCommands(settings.language, settings.darkness, settings.dpi, roll, settings.media));
    const PrintResult result = co_await std::move(sending);
    if (result.success)
        snack(QStringLiteral("Success"), QStringLiteral("Test label sent to the printer"));
    else
        snack(QStringLiteral("Error"), QStringLiteral("Test print failed: ") + result.message, true);
}

QCoro::Task<> LabelPrinterSettingsController::_testPrintViaDriver()
{
    // A name is demanded only where direct printing is supported. Elsewhere an empty name is let
    // through to LabelDriverPrinter::print().
    if (m_directPrintSupported && m_driverPrinterName.isEmpty()) {
        snack(QStringLiteral("Error"), QStringLiteral("Choose your label printer from the list first"),
            true);
        co_return;
    }
    QPointer<LabelPrinterSettingsController> self(this);
    const QString name = m_driverPrinterName;
    const bool driverPaper = m_useDriverPaper;
    setTesting(true);
    try {
        auto rollLoad = RollFormatStore::load();
        const RollFormat roll = co_await std::move(rollLoad);
        auto building = LabelPdfBuilder::build(roll, { testLabel() }, panelTestTemplate);
        const QByteArray pdf = co_await std::move(building);
        auto printing
            = LabelDriverPrinter::print(roll, pdf, QStringLiteral("Test label"), name, driverPaper);
        // A value is the error text to show; no value means the print went through.
        const std::optional<QString> failure = co_await std::move(printing);
        if (failure)
            snack(QStringLiteral("Error"), *failure, true);
        else
            snack(QStringLiteral("Success"), QStringLiteral("Test label sent to the printer"));
    } catch (const std::exception& e) {
        // Unlike _testPrint(), an exception here is logged and not shown. The flag is cleared
        // first, because the co_return skips the clearing at the end.
        if (self)
            setTesting(false);
        panelUncaught(checkError(e));
        co_return;
    }
    if (self)
        setTesting(false);
}

QCoro::Task<> LabelPrinterSettingsController::_alignRoll()
{
    const std::optional<ThermalPrinter> printer = _buildPrinterFromForm();
    if (!printer)
        co_return;
    // Same pattern as in _testPrint(): settings are copied before the first wait, and self guards
    // the aligning flag afterwards. Darkness is not copied because alignFor() does not take it.
    QPointer<LabelPrinterSettingsController> self(this);
    const LabelLanguage language = m_language;
    const int dpi = m_dpi;
    const LabelMedia media = m_media;
    setAligning(true);
    try {
        QPointer<PrinterManager> manager = m_printers;
        if (!manager)
            throw std::runtime_error("the print manager is not available");
        auto starting = manager->initialize();
        co_await std::move(starting);
        auto rollLoad = RollFormatStore::load();
        const RollFormat roll = co_await std::move(rollLoad);
        if (!manager)
            throw std::runtime_error("the print manager is not available");
        auto sending = manager->printRawBytes(
            *printer, LabelCommandBuilders::alignFor(language, dpi, roll, media));
        const PrintResult result = co_await std::move(sending);
        // A refusal reported by the printer's result is shown to the user, while a thrown
        // exception takes the log route below.
        if (result.success)
            snack(QStringLiteral("Done"), QStringLiteral("Roll advanced to the next label"));
        else
            snack(QStringLiteral("Error"), QStringLiteral("Could not feed: ") + result.message, true);
    } catch (const std::exception& e) {
        if (self)
            setAligning(false);
        panelUncaught(checkError(e));
        co_return;
    }
    if (self)
        setAligning(false);
}

QCoro::Task<> LabelPrinterSettingsController::_copyTestCommands()
{
    // Needs neither a printer nor a filled-in address, just the label settings. They are copied
    // before the roll is loaded, and no member is read after that wait.
    const LabelLanguage language = m_language;
    const std::optional<int> darkness = m_darkness;
    const int dpi = m_dpi;
    const LabelMedia media = m_media;
    auto rollLoad = RollFormatStore::load();
    const RollFormat roll = co_await std::move(rollLoad);
    // One character per byte, whatever the byte.
    QGuiApplication::clipboard()->setText(
        QString::fromLatin1(testCommands(language, darkness, dpi, roll, media)));
    snack(QStringLiteral("Copied"), QStringLiteral("The test label commands are on the clipboard"));
}

QCoro::Task<> LabelPrinterSettingsController::_searchPrinters()
{
    QPointer<PrinterProvider> provider = m_provider;
    if (!provider)
        co_return;
    // The result is not used here: printers found show up through the provider's signals, which
    // watchProvider() forwards as discoveryChanged.
    auto discovering = provider->discoverPrinters(m_connection);
    co_await std::move(discovering);
}

} // namespace labelprint
