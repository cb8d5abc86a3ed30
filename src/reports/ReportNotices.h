#pragma once

#include <QString>

// The snackbars of the sales summary and items reports: 3 s at the top,
// errors on red under "Error", successes on green under "Success". A
// message about the connection is only written to the console, unless it
// ends an export the person started: they are always told how it ended.
namespace ReportNotices {
bool isNetworkError(const QString& message);
void showError(const QString& message);
void showExportError(const QString& message);
void showSuccess(const QString& message);
}
