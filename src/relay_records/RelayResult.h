#pragma once

#include <QString>

#include <optional>

// The outcome of one relay call: the payload on success, else a message
// for the user. Relay calls never throw.
template <typename T>
struct RelayResult {
    bool success = false;
    std::optional<T> data;
    QString message;

    static RelayResult ok(T value) { return { true, std::move(value), {} }; }
    static RelayResult fail(QString why) { return { false, std::nullopt, std::move(why) }; }
};

// The booking call's outcome carries no payload.
struct RelayNothing { };
