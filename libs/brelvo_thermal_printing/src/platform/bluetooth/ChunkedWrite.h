#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <functional>

// Writes one piece of a larger write; answers whether it went out.
using ChunkWriter = std::function<QCoro::Task<bool>(QByteArray chunk)>;

// Writes data in pieces of chunkSize bytes (one piece when chunkSize is not
// positive) through write, pausing pauseMs on the process clock between two
// pieces. Stops at the first piece that fails; answers whether all went out.
QCoro::Task<bool> writeInChunks(QByteArray data, int chunkSize, qint64 pauseMs, ChunkWriter write);
