#pragma once

#include "PrinterQueue.h"

// The system's printer queues through the CUPS client library: the
// destinations of the default scheduler, one RAW job per document. Every
// call has a connection of its own that gives up when the scheduler stays
// silent for stallSeconds, so a blocked call always ends.
class CupsPrinterQueue : public PrinterQueue {
public:
    explicit CupsPrinterQueue(double stallSeconds = 10.0);

    std::optional<QList<Entry>> enumerate() override;
    Handle open(const QString& queueName) override;
    bool startRawDocument(Handle handle, const QString& documentName) override;
    bool startPage(Handle handle) override;
    qint64 write(Handle handle, const QByteArray& bytes) override;
    bool endPage(Handle handle) override;
    bool endDocument(Handle handle) override;
    void close(Handle handle) override;
    QString refusal(Handle handle) const override;

private:
    double m_stallSeconds;
};
