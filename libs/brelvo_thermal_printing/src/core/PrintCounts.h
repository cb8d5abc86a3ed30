#pragma once

#include "PrintRecord.h"

#include <QList>
#include <QString>

#include <optional>

// How many times something was printed before, from an order's print
// history: successful prints of the type; for KOTs only those of the same
// KOT number and kitchen, so each kitchen's slip counts its own copies.
namespace PrintCounts {
int priorPrints(const QList<PrintRecord>& history, const QString& printType,
    const QString& kotNumber = {}, const std::optional<QString>& kitchenName = std::nullopt);
}
