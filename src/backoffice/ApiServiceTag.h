#pragma once
// The prefix of every console line the back-office client writes.
#include <QString>

namespace ApiServiceTag {
inline const QString kTag = QStringLiteral("[ApiService] ");
}
