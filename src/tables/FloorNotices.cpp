/*
 * Turns each floor event into one call on the shared AppSnackbar. Title, colour pair and duration
 * are settled here, so callers hand over just the message or the name that varies. No function
 * keeps state or returns a result, and nothing here decides when a notice is due.
 */
#include "FloorNotices.h"

#include "AppSnackbar.h"

#include <QColor>

namespace FloorNotices {

void occupied(const QString& message)
{
    // The colours are 0xAARRGGBB; QColor::fromRgba keeps the alpha byte, which the plain
    // QColor(QRgb) constructor ignores.
    AppSnackbar::instance().showColoured(QStringLiteral("Table Occupied"), message,
        QColor::fromRgba(0xFFFFE0B2), QColor::fromRgba(0xFFEF6C00), 3000, true);
}

void error(const QString& message)
{
    AppSnackbar::instance().showColoured(QStringLiteral("Error"), message,
        QColor::fromRgba(0xFFFFEBEE), QColor::fromRgba(0xFFC62828), AppSnackbar::displayMs);
}

void notice(const QString& title, const QString& message)
{
    AppSnackbar::instance().showTitled(QStringLiteral("info"), title, message, AppSnackbar::displayMs);
}

void paymentSuccess(const QString& message)
{
    AppSnackbar::instance().showColoured(QStringLiteral("Success"), message,
        QColor::fromRgba(0xFFC8E6C9), QColor::fromRgba(0xFF1B5E20), 2000);
}

void paymentQueued(const QString& tableName)
{
    // The name goes in through a single arg call, so a table name that itself holds a %1 is not
    // filled in again.
    AppSnackbar::instance().showColoured(QStringLiteral("Payment queued"),
        QStringLiteral("Payment for %1 is queued and will be sent when the back office can be reached").arg(tableName),
        QColor::fromRgba(0xFFFFE0B2), QColor::fromRgba(0xFFEF6C00), 3000);
}

void paymentUnconfirmed(const QString& tableName)
{
    // Worded apart from the queued notice: here the money may already be booked, so collecting
    // again at once could charge the guest twice.
    AppSnackbar::instance().showColoured(QStringLiteral("Not confirmed"),
        QStringLiteral("The payment for %1 may have been recorded. Check the table before collecting again.")
            .arg(tableName),
        QColor::fromRgba(0xFFFFE0B2), QColor::fromRgba(0xFFEF6C00), 3000);
}

void paymentError(const QString& message)
{
    AppSnackbar::instance().showColoured(QStringLiteral("Error"), message,
        QColor::fromRgba(0xFFFFCDD2), QColor::fromRgba(0xFFB71C1C), 2000);
}

void guestNotLoaded(const QString& customerName)
{
    AppSnackbar::instance().showColoured(QStringLiteral("Guest not loaded"),
        QStringLiteral("Couldn't load guest ") + customerName
            + QStringLiteral(". Choose the customer manually."),
        QColor::fromRgba(0xFFFFF3E0), QColor::fromRgba(0xFFE65100), AppSnackbar::displayMs);
}

} // namespace FloorNotices
