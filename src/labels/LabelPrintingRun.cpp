// Printing the labels: the rows checked, then sent as printer commands or
// through the driver, and the PDF preview.
#include "LabelPrintingController.h"

#include "AppSnackbar.h"
#include "Clock.h"
#include "LabelCommandBuilders.h"
#include "LabelDriverPrinter.h"
#include "LabelFileOpener.h"
#include "LabelPdfBuilder.h"
#include "LabelPrintingText.h"
#include "PrinterManager.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace labelprint {

// Checks the rows, turns them into labels and prints or previews them. A run goes one of three
// ways: page by page through the driver, as raw jobs in a printer command language, or through the
// label service. The first two and the PDF preview expand rows with _labelsFor, which repeats a
// row's label by its quantity. validateRows has to pass first, because the printing code
// dereferences the printer it checks for. The coroutines hold a QPointer to the controller and
// test it after waits, before they use its members again.
bool LabelPrintingController::validateRows()
{
    const auto fail = [this](const QString& text) {
        setErrorMessage(text);
        return false;
    };
    if (m_rows.isEmpty())
        return fail(QStringLiteral("Please add at least one item"));
    // One printable row is enough to go on. Rows that are not yet complete are left out of the run
    // without a message.
    if (printableRows().isEmpty())
        return fail(QStringLiteral("Please fill in all required fields"));
    const QString checkRoll
        = QStringLiteral("Please check the roll format (label size, labels across, gap)");
    const QString chooseTemplate = QStringLiteral("Please select a label template");
    if (usesDriver()) {
        // A printer name is demanded only where direct printing is supported; elsewhere the
        // printer is picked in the print dialog.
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
        // Printer commands are built from the roll format, while the label service is given a
        // label size, so each way asks only for what it uses.
        if (isCommandLanguage(m_labelLanguage)) {
            if (!m_rollFormat.isValid())
                return fail(checkRoll);
        } else if (!m_selectedSize) {
            return fail(QStringLiteral("Please select a label size"));
        }
        if (!m_selectedTemplate)
            return fail(chooseTemplate);
    }
    // Clears the message of an earlier failed check, which would otherwise outlast the mistake.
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
        // Set before the first wait, since print() refuses a second run while one is going. Each
        // way out with the controller still alive has to reset it, the catch included.
        setPrinting(true);
        // A copy of the rows, so edits made during the run do not change what is printed.
        // Quantities of 2 and 3 are announced as 5 labels.
        const QList<LabelPrintRow> rows = printableRows();
        int total = 0;
        for (const LabelPrintRow& row : rows)
            total += row.quantity;
        notice(QStringLiteral("info"), QStringLiteral("Printing"),
            QStringLiteral("Printing %1 labels...").arg(total), 2000);
        const LabelTemplateType type = _getTemplateType(selectedTemplateId());
        // Shared because the sink is copied by value: its copies and this coroutine all see the
        // same list. Only the label service way fills it.
        auto notices = std::make_shared<QStringList>();
        bool done = false;
        if (usesDriver()) {
            auto printing = _printViaDriver(rows);
            done = co_await std::move(printing);
        } else if (isCommandLanguage(m_labelLanguage)) {
            auto printing = _printViaCommands(rows);
            done = co_await std::move(printing);
        } else {
            // Both were checked in validateRows, but they are dereferenced below. The exception
            // ends in the catch, which also resets the printing state.
            if (!m_selectedSize || !m_labelPrinter)
                throw std::runtime_error("no label printer or size");
            const LabelWarningSink sink = [notices](const QString& text) {
                // The same shortening can be reported for many labels; the text is shown once.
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
        // Shown whether or not the run succeeded, since shortened labels may already be printed.
        if (!notices->isEmpty())
            notice(QStringLiteral("warning"), QStringLiteral("Label text shortened"),
                notices->join(QLatin1Char('\n')), shortenedMs);
        if (done) {
            notice(QStringLiteral("success"), QStringLiteral("Success"),
                QStringLiteral("Labels printed successfully"), AppSnackbar::displayMs);
            // Only a complete run empties the table. After a failure all rows stay, including
            // those whose labels came out.
            clearAllRows();
        } else {
            notice(QStringLiteral("error"), QStringLiteral("Error"),
                QStringLiteral("Failed to print some labels"), AppSnackbar::displayMs);
        }
    } catch (const std::exception& e) {
        // The exception may arrive after a wait, when the controller is already gone and there is
        // nobody to tell.
        if (!self)
            co_return;
        setPrinting(false);
        notice(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Printing failed: ") + whatOf(e), AppSnackbar::displayMs);
    }
}

// Sends the labels as jobs, one after another, and gives false at the first one that fails. It
// relies on validateRows for a printer being set. The rows come by value so that the coroutine
// owns them.
QCoro::Task<bool> LabelPrintingController::_printViaCommands(QList<LabelPrintRow> rows)
{
    QPointer<LabelPrintingController> self(this);
    // Runs parallel to the labels and holds the row index each one came from: quantities 2 and 1
    // give 0, 0, 1.
    QList<int> sources;
    const QList<LabelData> labels = _labelsFor(rows, &sources);
    const QList<LabelCommandJob> jobs = groupCommandJobs(labels, sources, m_rollFormat.columns);
    if (!m_printers)
        throw std::runtime_error("the print manager is not available");
    auto starting = m_printers->initialize();
    co_await std::move(starting);
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        // Tested at each turn because a wait comes before it, either the initialising or the
        // pause, and both objects may vanish meanwhile.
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
            // The bool returned cannot carry the printer's message, so it is shown here. The
            // caller then adds its general failure notice.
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
    // Format and template are copied once, so all pages of a run look alike even if the settings
    // change between them.
    const RollFormat format = m_rollFormat;
    const QString templateId = selectedTemplateId();
    // At least 1, because the loop advances by this number and would never end with 0.
    const int across = std::max(1, format.columns);
    // Each turn prints one row across the roll. With 7 labels and 3 across the pages start at 0, 3
    // and 6, and mid() gives the last one a single label.
    for (qsizetype start = 0; start < labels.size(); start += across) {
        auto building = LabelPdfBuilder::build(format, labels.mid(start, across), templateId);
        const QByteArray pdf = co_await std::move(building);
        auto printing = LabelDriverPrinter::print(format, pdf);
        const std::optional<QString> failure = co_await std::move(printing);
        // Building and printing work on locals only, so a single check is enough here, before the
        // notice needs the controller.
        if (!self)
            co_return false;
        // A value is the text of what went wrong; an empty optional means the page was printed.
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

// Needs only a printable row and a template, not a printer, and therefore does not go through
// validateRows. Unlike a driver run, it puts all the labels into one PDF.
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
        // Truncating removes what an earlier preview left under the same name, so a shorter PDF
        // has no old bytes at its end.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(file.errorString().toStdString());
        // A short write counts as a failure, and flushing brings out errors that buffering would
        // hide until later.
        if (file.write(pdf) != pdf.size() || !file.flush())
            throw std::runtime_error(file.errorString().toStdString());
        // Closed before it is opened for viewing, so the viewer finds a finished file.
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

// Rounds the pages up: 7 labels in 3 columns give (7 + 3 - 1) / 3 = 3, shown as "3 pages, 7
// labels". Columns below 1 count as 1, which also avoids dividing by zero.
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
    // The first row with a product is used even if it is not printable yet, so the preview follows
    // the row while it is being filled in. The sample below appears only when no row has a
    // product.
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
    // The candidates stand in order of preference: the typed name, then the store's, then a fixed
    // text. With the switch off the name stays unset.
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

// Gives one label per copy, in row order. A quantity of 0 or less yields none. If sources is
// given, it gets one entry for each label, so both lists keep the same length.
QList<LabelData> LabelPrintingController::_labelsFor(
    const QList<LabelPrintRow>& rows, QList<int>* sources) const
{
    QList<LabelData> labels;
    const LabelContentOptions options = contentOptions();
    for (int i = 0; i < rows.size(); ++i) {
        const LabelPrintRow& row = rows.at(i);
        // Has to come before selectedItem is dereferenced, even though the callers here already
        // pass printable rows.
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

// Printing and the preview of a real row both take their options from here, so a new option has to
// be set here to reach both.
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

// Validation, printing and the PDF preview share this choice of rows, so they agree on which ones
// count.
QList<LabelPrintRow> LabelPrintingController::printableRows() const
{
    QList<LabelPrintRow> out;
    for (const LabelPrintRow& row : m_rows)
        if (isPrintable(row))
            out.append(row);
    return out;
}

} // namespace labelprint
