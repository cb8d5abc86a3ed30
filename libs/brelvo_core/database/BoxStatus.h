#pragma once

#include <QString>

#include <utility>

// Outcome of a store operation; failures carry the store's error text.
struct BoxStatus {
    QString error;

    bool ok() const { return error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    static BoxStatus success() { return {}; }
    static BoxStatus failure(const QString& message)
    {
        return { message.isEmpty() ? QStringLiteral("error") : message };
    }
};

// A value or the error that prevented it.
template <typename T> struct BoxResult {
    T value {};
    QString error;

    BoxResult() = default;
    BoxResult(T v)
        : value(std::move(v))
    {
    }
    static BoxResult failure(const QString& message)
    {
        BoxResult r;
        r.error = message.isEmpty() ? QStringLiteral("error") : message;
        return r;
    }
    static BoxResult failure(const BoxStatus& status) { return failure(status.error); }

    bool ok() const { return error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    BoxStatus status() const { return { error }; }
    const T& operator*() const& { return value; }
    T& operator*() & { return value; }
    // By value on a temporary, so `for (x : *db.getSomething())` is safe.
    T operator*() && { return std::move(value); }
    const T* operator->() const { return &value; }
    T* operator->() { return &value; }
};
