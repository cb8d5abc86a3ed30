/*
 * Swaps the selection's delivery address id for its mapped value, keeping text and label; without
 * an id or a mapping nothing changes.
 */
#include "FlushedAddressIds.h"

#include "ServiceSelectionController.h"

void adoptFlushedAddressIds(ServiceSelectionController& selection, const QMap<qint64, qint64>& sent)
{
    const std::optional<qint64> id = selection.deliveryAddressId();
    if (!id || !sent.contains(*id))
        return;
    selection.setDeliveryAddress(selection.deliveryAddress().value_or(QString()), sent.value(*id),
        selection.deliveryAddressLabel().value_or(QString()));
}
