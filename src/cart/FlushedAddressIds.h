#pragma once

#include <QMap>

class ServiceSelectionController;

// After the address queue's flush: an order whose delivery address was a
// queued one takes the back office's id in its place, so the order that is
// paid carries the real id.
void adoptFlushedAddressIds(ServiceSelectionController& selection, const QMap<qint64, qint64>& sent);
