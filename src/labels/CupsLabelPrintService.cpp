/*
 * Lists printers, sends PDF jobs and draws PDF pages, using CUPS for the first two and Qt Pdf for
 * the last. Each scheduler task opens its own connection on a worker thread, while the coroutine
 * awaits the result. Failures to connect come back from the worker as an empty optional, which the
 * coroutine turns into an exception; a job the scheduler refuses is a plain false. The dialog
 * route asks for a printer and then goes through the same direct printing path.
 */
#include "CupsLabelPrintService.h"

#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <cups/cups.h>

#include <memory>
#include <stdexcept>

namespace {

// CUPS calls this when the connection has stalled for the set time; returning 0 ends the wait, any
// other value would continue it.
int giveUp(http_t*, void*)
{
    return 0;
}

// Holds one scheduler connection for the length of a scope. If the constructor throws, the
// destructor does not run, so httpClose gets a connection that was really opened.
struct SchedulerConnection {
    http_t* http = nullptr;
    explicit SchedulerConnection(double stallSeconds)
    {
        // The connect call takes milliseconds, so 10 seconds becomes 10000. The timeout set below
        // takes seconds and covers the later reads and writes.
        http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
            int(stallSeconds * 1000), nullptr);
        if (!http)
            throw std::runtime_error("the print scheduler cannot be reached");
        httpSetTimeout(http, stallSeconds, giveUp, nullptr);
    }
    ~SchedulerConnection() { httpClose(http); }
};

QString millimetres(double value)
{
    // Two decimals are always written first, so the pattern removes zeros after the point and not
    // those of a whole number: 100.00 becomes 100, 50.80 becomes 50.8 and 76.25 stays.
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// Sends one PDF job; true when the scheduler took it.
bool sendJob(double stallSeconds, const QByteArray& name, const QByteArray& title,
    const QByteArray& pdf, const QList<QPair<QByteArray, QByteArray>>& options)
{
    SchedulerConnection scheduler(stallSeconds);
    int count = 0;
    cups_option_t* list = nullptr;
    for (const auto& [key, value] : options)
        count = cupsAddOption(key.constData(), value.constData(), count, &list);
    // The job is created empty with its options; the document follows in separate requests on the
    // same connection.
    const int jobId
        = cupsCreateJob(scheduler.http, name.constData(), title.constData(), count, list);
    cupsFreeOptions(count, list);
    if (jobId <= 0)
        return false;
    // The three steps must run in this order, and the first failure skips the rest. The final 1
    // marks this as the job's last document, so the scheduler need not wait for more.
    if (cupsStartDocument(
            scheduler.http, name.constData(), jobId, title.constData(), CUPS_FORMAT_PDF, 1)
            != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(scheduler.http, pdf.constData(), size_t(pdf.size()))
            != HTTP_STATUS_CONTINUE
        || cupsFinishDocument(scheduler.http, name.constData()) != IPP_STATUS_OK) {
        // The job already exists at this point, so it is cancelled rather than left in the queue
        // without a complete document.
        cupsCancelJob2(scheduler.http, name.constData(), jobId, 0);
        return false;
    }
    return true;
}

} // namespace

namespace labelprint {

CupsLabelPrintService::CupsLabelPrintService(double stallSeconds)
    : m_stallSeconds(stallSeconds)
{
}

QCoro::Task<bool> CupsLabelPrintService::canPrintDirect()
{
    co_return true;
}

QCoro::Task<QList<InstalledPrinter>> CupsLabelPrintService::printers()
{
    // Copied to a local so that the worker does not reach back into the service, which could be
    // gone by then.
    const double stall = m_stallSeconds;
    auto listing = QtConcurrent::run([stall]() -> std::optional<QList<InstalledPrinter>> {
        try {
            SchedulerConnection scheduler(stall);
            cups_dest_t* dests = nullptr;
            const int count = cupsGetDests2(scheduler.http, &dests);
            // A count of zero can mean no printers or a failed request; the last error tells them
            // apart. CUPS keeps that error per thread, so it has to be read here in the worker.
            if (count == 0 && cupsLastError() > IPP_STATUS_OK_CONFLICTING)
                return std::nullopt;
            QList<InstalledPrinter> found;
            for (int i = 0; i < count; ++i) {
                if (dests[i].instance)
                    continue; // the same queue with other options
                const QString name = QString::fromUtf8(dests[i].name);
                found << InstalledPrinter { name, name };
            }
            cupsFreeDests(count, dests);
            return found;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
    const auto found = co_await std::move(listing);
    if (!found)
        throw std::runtime_error("the print scheduler cannot be reached");
    co_return *found;
}

QList<QPair<QByteArray, QByteArray>> CupsLabelPrintService::jobOptions(
    const QPageLayout& pageFormat, bool useDriverPaper)
{
    if (useDriverPaper)
        return {};
    // The size comes from the page size itself, so the layout's orientation and margins have no
    // effect on the media name.
    const QSizeF size = pageFormat.pageSize().size(QPageSize::Millimeter);
    return { { "media",
        QStringLiteral("Custom.%1x%2mm")
            .arg(millimetres(size.width()), millimetres(size.height()))
            .toLatin1() } };
}

QCoro::Task<bool> CupsLabelPrintService::printDirect(InstalledPrinter printer, QByteArray pdf,
    QString jobName, QPageLayout pageFormat, bool useDriverPaper)
{
    const double stall = m_stallSeconds;
    const auto options = jobOptions(pageFormat, useDriverPaper);
    const QByteArray name = printer.id.toUtf8();
    const QByteArray title = jobName.toUtf8();
    // The lambda copies what it needs, the PDF included. Its result has three states: true for
    // accepted, false for refused, and no value when the scheduler could not be reached.
    auto sending = QtConcurrent::run([=]() -> std::optional<bool> {
        try {
            return sendJob(stall, name, title, pdf, options);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
    const auto accepted = co_await std::move(sending);
    if (!accepted)
        throw std::runtime_error("the print scheduler cannot be reached");
    co_return *accepted;
}

QCoro::Task<bool> CupsLabelPrintService::printWithDialog(
    QByteArray pdf, QString jobName, QPageLayout pageFormat)
{
    // QPrintDialog is a widget and cannot be created under a plain QGuiApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("the print dialog needs a widget application");
    QPrinter printer;
    printer.setDocName(jobName);
    printer.setPageLayout(pageFormat);
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(jobName);
    // False means the user cancelled; a job that was refused throws below, so callers can tell the
    // two apart.
    if (dialog.exec() != QDialog::Accepted)
        co_return false;
    // The chosen printer gets the document as it is, whatever paper was picked.
    const InstalledPrinter chosen { printer.printerName(), printer.printerName() };
    // The true keeps the driver's paper, so jobOptions adds no media option and the page format
    // passed here is not used.
    auto sending = printDirect(chosen, pdf, jobName, pageFormat, true);
    if (!co_await std::move(sending))
        throw std::runtime_error("the printer driver did not accept the print job");
    co_return true;
}

QCoro::Task<QList<QImage>> CupsLabelPrintService::rasterise(QByteArray pdf)
{
    // The buffer reads from the parameter's own bytes and the document reads from the buffer.
    // Declared in this order, the document is destroyed first.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        throw std::runtime_error("the PDF could not be read");
    QList<QImage> pages;
    for (int page = 0; page < document.pageCount(); ++page) {
        // Twice the page's size in points: sharp enough on screen.
        const QSize size = (document.pagePointSize(page) * 2).toSize();
        // A page of 216 by 144 points is drawn at 432 by 288 pixels.
        pages << document.render(page, size);
    }
    co_return pages;
}

} // namespace labelprint
