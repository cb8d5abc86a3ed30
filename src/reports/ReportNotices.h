#pragma once

#include <QString>

// The snackbars of the reports: 3 s, errors on red under "Error",
// successes on green under "Success", cancels on grey under "Cancelled", at
// the bottom unless a report shows its own at the top (the items report). A message about the connection is
// only written to the console, unless it ends an export the person started:
// they are always told how it ended.
namespace ReportNotices {
enum class Place { Bottom, Top };
bool isNetworkError(const QString& message);
void showError(const QString& message, Place place = Place::Bottom);
void showExportError(const QString& message, Place place = Place::Bottom);
void showSuccess(const QString& message, Place place = Place::Bottom);
// Work the person ended themselves (an export's Cancel), under "Cancelled".
void showCancelled(const QString& message, Place place = Place::Bottom);
}
