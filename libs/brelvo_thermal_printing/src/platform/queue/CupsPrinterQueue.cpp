#include "CupsPrinterQueue.h"

#include <cups/cups.h>

namespace {
struct OpenQueue {
    QByteArray name;
    int jobId = 0;
    bool writeFailed = false;
};

OpenQueue* queueOf(PrinterQueue::Handle handle)
{
    return reinterpret_cast<OpenQueue*>(handle);
}
}

std::optional<QList<PrinterQueue::Entry>> CupsPrinterQueue::enumerate()
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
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
    const QByteArray name = queueName.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return 0;
    cupsFreeDests(1, dest);
    return reinterpret_cast<Handle>(new OpenQueue { name });
}

bool CupsPrinterQueue::startRawDocument(Handle handle, const QString& documentName)
{
    OpenQueue* queue = queueOf(handle);
    const QByteArray title = documentName.toUtf8();
    queue->jobId
        = cupsCreateJob(CUPS_HTTP_DEFAULT, queue->name.constData(), title.constData(), 0, nullptr);
    if (queue->jobId <= 0)
        return false;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue->name.constData(), queue->jobId,
            title.constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue->name.constData(), queue->jobId, 0);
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
        || cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size()))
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
    const bool finished
        = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue->name.constData()) == IPP_STATUS_OK;
    // Half a job would print garbage: a failed write cancels it.
    if (!finished || queue->writeFailed) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue->name.constData(), jobId, 0);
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
