#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// The result record of most back-office operations. Failures come back
// here, never as exceptions.
struct ApiResponse {
    bool success = false;
    QString message;
    std::optional<QJsonValue> data; // the answer's "data" where passed on
    std::optional<QString> token; // set by the login operation only
    bool isConnectivityError = false; // the caller should take its offline path
    // The back office may have taken it (a time-out, an answer that could not
    // be read, a server error): a call that moves money looks before it is
    // sent again.
    bool outcomeUnknown = false;
    std::optional<QByteArray> fileBytes; // a download's body as received
    // The answer's text, where its reader needs what Qt's JSON reader drops
    // (the order of keys, whole numbers written as decimals).
    std::optional<QByteArray> body;
};
