#pragma once

class QNetworkAccessManager;

// The process-wide HTTP client set-up, installed by the start-up sequence
// before any request. Server certificates are validated the ordinary way:
// a certificate that fails validation fails the request, and nothing in the
// terminal ever ignores a TLS error.
class ApiHttpOverrides {
public:
    static void install();
    // The shared client of the GUI thread (created on first use); none once
    // the application has begun to end.
    static QNetworkAccessManager* client();
};
