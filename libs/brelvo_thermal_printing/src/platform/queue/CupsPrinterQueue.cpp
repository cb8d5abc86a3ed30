#include "CupsPrinterQueue.h"

#include <cups/cups.h>

#include <memory>

namespace {
struct OpenQueue {
    QByteArray name;
    http_t* http = nullptr;
    int jobId = 0;
    bool writeFailed = false;
    QString refusal;

    ~OpenQueue() { httpClose(http); }
};

OpenQueue* queueOf(PrinterQueue::Handle handle)
{
    return reinterpret_cast<OpenQueue*>(handle);
}

int giveUp(http_t*, void*)
{
    return 0;
}

// A connection to the default scheduler whose every wait ends after
// stallSeconds of silence; nothing when it cannot be reached.
http_t* connectScheduler(double stallSeconds)
{
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
        int(stallSeconds * 1000), nullptr);
    if (http)
        httpSetTimeout(http, stallSeconds, giveUp, nullptr);
    return http;
}
}

CupsPrinterQueue::CupsPrinterQueue(double stallSeconds)
    : m_stallSeconds(stallSeconds)
{
}

std::optional<QList<PrinterQueue::Entry>> CupsPrinterQueue::enumerate()
{
    http_t* http = connectScheduler(m_stallSeconds);
    if (!http)
        return std::nullopt;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    httpClose(http);
    if (count == 0 && cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        return std::nullopt;
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        if (dest.instance)
            continue; // an instance is the same queue with other options
        entries.append({ QString::fromUtf8(dest.name),
            QString::fromUtf8(cupsGetOption("device-uri", dest.num_options, dest.options)),
            QString::fromUtf8(
                cupsGetOption("printer-make-and-model", dest.num_options, dest.options)) });
    }
    cupsFreeDests(count, dests);
    return entries;
}

PrinterQueue::Handle CupsPrinterQueue::open(const QString& queueName)
{
    auto queue = std::make_unique<OpenQueue>();
    queue->name = queueName.toUtf8();
    queue->http = connectScheduler(m_stallSeconds);
    if (!queue->http)
        return 0;
    // Asked of this connection alone: a failed named lookup in the library
    // goes on to enumerate over default connections that wait a minute.
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
        "/printers/%s", queue->name.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(
        request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t* response = cupsDoRequest(queue->http, request, "/");
    const bool found = response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    ippDelete(response);
    if (!found)
        return 0;
    return reinterpret_cast<Handle>(queue.release());
}

bool CupsPrinterQueue::startRawDocument(Handle handle, const QString& documentName)
{
    OpenQueue* queue = queueOf(handle);
    const QByteArray title = documentName.toUtf8();
    queue->jobId
        = cupsCreateJob(queue->http, queue->name.constData(), title.constData(), 0, nullptr);
    if (queue->jobId <= 0)
        return false;
    if (cupsStartDocument(queue->http, queue->name.constData(), queue->jobId,
            title.constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(queue->http, queue->name.constData(), queue->jobId, 0);
        queue->jobId = 0;
        return false;
    }
    return true;
}

// A RAW job has no pages of its own: the document is the page.
bool CupsPrinterQueue::startPage(Handle)
{
    return true;
}

bool CupsPrinterQueue::endPage(Handle)
{
    return true;
}

qint64 CupsPrinterQueue::write(Handle handle, const QByteArray& bytes)
{
    OpenQueue* queue = queueOf(handle);
    if (queue->jobId <= 0
        || cupsWriteRequestData(queue->http, bytes.constData(), size_t(bytes.size()))
            != HTTP_STATUS_CONTINUE) {
        queue->writeFailed = true;
        return -1;
    }
    return bytes.size();
}

bool CupsPrinterQueue::endDocument(Handle handle)
{
    OpenQueue* queue = queueOf(handle);
    if (queue->jobId <= 0)
        return false;
    const int jobId = std::exchange(queue->jobId, 0);
    // The scheduler accepts or refuses the document in its answer to the
    // finishing step.
    const bool finished
        = cupsFinishDocument(queue->http, queue->name.constData()) == IPP_STATUS_OK;
    if (!finished)
        queue->refusal = QString::fromUtf8(cupsLastErrorString());
    // Half a job would print garbage: a failed write cancels it.
    if (!finished || queue->writeFailed) {
        cupsCancelJob2(queue->http, queue->name.constData(), jobId, 0);
        return false;
    }
    return true;
}

void CupsPrinterQueue::close(Handle handle)
{
    OpenQueue* queue = queueOf(handle);
    if (queue->jobId > 0)
        endDocument(handle);
    delete queue;
}

QString CupsPrinterQueue::refusal(Handle handle) const
{
    return queueOf(handle)->refusal;
}
