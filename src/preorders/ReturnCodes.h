#pragma once

#include <QString>
#include <QStringList>

// The return reason and refund method codes with the labels the screens show.
namespace ReturnCodes {
// In the order the item sheet offers them; "other" first, the default.
const QStringList& reasonCodes();
const QStringList& reasonLabels();
// The refund method's label; an unknown code as it came.
QString refundMethodLabel(const QString& code);
}
