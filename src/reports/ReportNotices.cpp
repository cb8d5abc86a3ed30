#include "ReportNotices.h"

#include "AppSnackbar.h"

#include <QDebug>

namespace {
constexpr qint64 kReportNoticeMs = 3000;
}

namespace ReportNotices {

bool isNetworkError(const QString& message)
{
    const QString lower = message.toLower();
    for (const char* word : { "internet connection", "network", "timeout", "reach server", "connection", "offline" })
        if (lower.contains(QLatin1String(word)))
            return true;
    return false;
}

void showError(const QString& message)
{
    if (isNetworkError(message)) {
        qInfo().noquote() << QStringLiteral("Network error (not showing to user): ") + message;
        return;
    }
    showExportError(message);
}

void showExportError(const QString& message)
{
    AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("Error"), message, kReportNoticeMs);
}

void showSuccess(const QString& message)
{
    AppSnackbar::instance().showSolid(
        QStringLiteral("success"), QStringLiteral("Success"), message, kReportNoticeMs);
}

}
