#pragma once

#include <QString>
#include <QtGlobal>

// The names order lists and the order page give the back office's status
// codes; empty for a code without one.
namespace OrderStatusNames {
QString label(qint64 code);
}
