#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

// Shared by the fuzz programs: the application (made before the first
// input), quiet Qt logging and input splitting.
namespace Fuzz {
// The input as bytes, without copying.
inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input cut at each "\n--\n" into at most `count` parts (the last part
// keeps the rest), so one input can feed a reader two things, such as a
// layout and a code.
QList<QByteArray> split(const QByteArray& input, int count);

// The bytes as the whole file at path; false when it cannot be written.
bool writeFile(const QString& path, const QByteArray& bytes);
}
