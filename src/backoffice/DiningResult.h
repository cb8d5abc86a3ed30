#pragma once

#include <QString>

#include <optional>

// The result of a dining table read or change: "success", "data" and the
// message for the user (none when the caller shows its own text).
template <class T> struct DiningResult {
    bool success = false;
    std::optional<T> data;
    std::optional<QString> message;
};
