#pragma once

#include "ConnectivityErrors.h"

#include <QString>

#include <optional>
#include <utility>

// The result of a back-office operation that fails with a message: the value,
// or the failure's text and, when the back office answered, the HTTP status.
// A failure that carries a 2xx status was accepted by the back office (the
// order or change is there) although its answer could not be read: the
// caller must never send the same thing again as new.
template <class T> struct ApiOutcome {
    std::optional<T> value;
    QString message; // the failure's text as staff see it
    int httpStatus = 0; // 0: no answer (network, time-out, a payload that could not be sent)
    std::optional<RequestError> requestError; // set when the request itself failed

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& operator*() const { return *value; }
    const T* operator->() const { return &*value; }
    bool acceptedByServer() const { return !ok() && httpStatus >= 200 && httpStatus < 300; }

    static ApiOutcome success(T result)
    {
        ApiOutcome outcome;
        outcome.value = std::move(result);
        return outcome;
    }
    static ApiOutcome failure(const QString& message, int httpStatus = 0)
    {
        ApiOutcome outcome;
        outcome.message = message;
        outcome.httpStatus = httpStatus;
        return outcome;
    }
    static ApiOutcome failure(const RequestError& error)
    {
        ApiOutcome outcome = failure(error.text);
        outcome.requestError = error;
        return outcome;
    }
    // The same failure for another kind of result.
    template <class U> static ApiOutcome from(const ApiOutcome<U>& failed)
    {
        ApiOutcome outcome = failure(failed.message, failed.httpStatus);
        outcome.requestError = failed.requestError;
        return outcome;
    }
};
