#pragma once

#include <QString>

#include <optional>

class Preferences;

// Text values over the small key-value store, without caching or fallback:
// the marketing-consent service keeps its JSON texts here.
class QueueKeyValueStore {
public:
    explicit QueueKeyValueStore(Preferences& store);

    std::optional<QString> read(const QString& key) const;
    // False when the store could not write its file (the value stays in memory).
    bool write(const QString& key, const QString& value);

private:
    Preferences& m_store;
};
