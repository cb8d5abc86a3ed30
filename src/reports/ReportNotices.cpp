/*
 * Shows report messages as snackbars of one fixed duration. showError first sorts out connection
 * trouble, which goes to the log alone, and passes the rest to showExportError, which shows
 * whatever it is given.
 */
#include "ReportNotices.h"

#include "AppSnackbar.h"

#include <QDebug>

namespace {
constexpr qint64 kReportNoticeMs = 3000;

void show(const QString& kind, const QString& title, const QString& message, ReportNotices::Place place)
{
    AppSnackbar::instance().showSolid(kind, title, message, kReportNoticeMs, place == ReportNotices::Place::Top);
}
}

namespace ReportNotices {

bool isNetworkError(const QString& message)
{
    // The words match anywhere in the lower-cased message, so "Connection refused" counts as a
    // network error. New words must be added in lower case or they will not match.
    const QString lower = message.toLower();
    for (const char* word : { "internet connection", "network", "timeout", "reach server", "connection", "offline" })
        if (lower.contains(QLatin1String(word)))
            return true;
    return false;
}

void showError(const QString& message, Place place)
{
    if (isNetworkError(message)) {
        qInfo().noquote() << QStringLiteral("Network error (not showing to user): ") + message;
        return;
    }
    // Callers that must always show the outcome call showExportError directly and so skip the
    // filter above.
    showExportError(message, place);
}

void showExportError(const QString& message, Place place)
{
    show(QStringLiteral("error"), QStringLiteral("Error"), message, place);
}

void showSuccess(const QString& message, Place place)
{
    show(QStringLiteral("success"), QStringLiteral("Success"), message, place);
}

void showCancelled(const QString& message, Place place)
{
    show(QStringLiteral("info"), QStringLiteral("Cancelled"), message, place);
}

}
