#pragma once

#include "BoxBackgroundWrite.h"

#include <QList>

#include <functional>
#include <utility>

// The box writes of several saves, each checked and encoded as its save is
// made but not written yet, to be written together on the box store's
// writer thread (DatabaseService::writeInBackground), each as durable as the
// save's own write. What a save does after its write (a log line, a version
// bump) waits until that write is in memory.
struct GatheredWrites {
    QList<BoxEncodedWrite> writes;
    // Each follow-up with the number of writes it waits for.
    QList<std::pair<qsizetype, std::function<void()>>> followUps;

    // Runs once the writes gathered so far are written and in memory.
    void then(std::function<void()> followUp)
    {
        followUps.append({ writes.size(), std::move(followUp) });
    }
};
