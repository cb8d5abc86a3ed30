#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The system's printer queues, step by step as a spooler offers them:
// list the local queues, open one, a RAW document of one page, write,
// end and close. Handles are opaque and never zero.
class PrinterQueue {
public:
    struct Entry {
        QString name;
        QString port;
        QString driver;
    };
    using Handle = quintptr;

    virtual ~PrinterQueue() = default;

    // Nothing when the listing failed.
    virtual std::optional<QList<Entry>> enumerate() = 0;
    virtual Handle open(const QString& queueName) = 0; // 0 when it cannot be opened
    virtual bool startRawDocument(Handle handle, const QString& documentName) = 0;
    virtual bool startPage(Handle handle) = 0;
    // Bytes written, or -1 when the write failed.
    virtual qint64 write(Handle handle, const QByteArray& bytes) = 0;
    virtual bool endPage(Handle handle) = 0;
    virtual bool endDocument(Handle handle) = 0;
    virtual void close(Handle handle) = 0;
    // The spooler's own words for the last step it refused; empty when
    // it gave none.
    virtual QString refusal(Handle) const { return {}; }
};
