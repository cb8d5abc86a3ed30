#include "ChunkedWrite.h"

#include "Clock.h"

QCoro::Task<bool> writeInChunks(QByteArray data, int chunkSize, qint64 pauseMs, ChunkWriter write)
{
    const qsizetype step = chunkSize > 0 ? chunkSize : qMax<qsizetype>(1, data.size());
    for (qsizetype at = 0; at < data.size(); at += step) {
        if (at > 0)
            co_await Clock::instance().sleep(pauseMs);
        QCoro::Task<bool> piece = write(data.mid(at, step));
        const bool written = co_await std::move(piece);
        if (!written)
            co_return false;
    }
    co_return true;
}
