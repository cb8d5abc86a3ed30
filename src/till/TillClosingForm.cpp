/*
 * Takes the closing count, closes the till and then shows how the count compared. Until the close,
 * infoRows and balanceEdited read the till's live session; afterwards the expected, actual and
 * status texts read the session that closeTill returned, kept in m_closed. A failed close leaves
 * the form as it was for another try. proceed only asks for the sheet to close, and sheetClosed
 * ends the form.
 */
#include "TillClosingForm.h"

#include "AppSnackbar.h"
#include "ServiceRegistry.h"
#include "TillAmount.h"
#include "TillController.h"

#include <QDateTime>

#include <cmath>

namespace {
const QString kDash = QStringLiteral("—");

QVariantMap row(const QString& label, const QString& value, bool bold = false)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), value },
        { QStringLiteral("bold"), bold } };
}
}

TillClosingForm::TillClosingForm(TillController* till, QObject* parent)
    : QObject(parent)
    , m_till(till ? till : ServiceRegistry::instance().find<TillController>())
{
    if (m_till) {
        connect(m_till, &TillController::isLoadingChanged, this, &TillClosingForm::busyChanged);
        // The rows are built from the live session on each read, so a change of session must be
        // announced as a change of rows.
        connect(m_till, &TillController::currentSessionChanged, this,
            &TillClosingForm::infoRowsChanged);
    }
}

bool TillClosingForm::busy() const { return m_till && m_till->isLoading(); }

QVariantList TillClosingForm::infoRows() const
{
    if (!m_till || !m_till->currentSession())
        return {};
    const TillSession& s = *m_till->currentSession();
    QVariantList rows { row(QStringLiteral("Opened at"), formatTime(s.openedAt)),
        row(QStringLiteral("Opening cash"), s.openingBalanceFmt),
        row(QStringLiteral("Cash sales today"), s.cashSalesFmt),
        row(QStringLiteral("Expected closing"), s.expectedClosingFmt, true) };
    if (s.openingPettyCash > 0)
        rows << row(QStringLiteral("Opening petty cash"), s.openingPettyCashFmt);
    return rows;
}

QString TillClosingForm::expectedText() const
{
    return m_closed ? m_closed->expectedClosingFmt : QString();
}

QString TillClosingForm::actualText() const
{
    return m_closed ? m_closed->closingBalanceFmt.value_or(kDash) : QString();
}

QString TillClosingForm::statusKind() const
{
    // A session without a discrepancy counts as 0 and so as "exact". The same holds before the
    // close, which is why statusText tests m_closed first.
    const double d = m_closed ? m_closed->discrepancy.value_or(0) : 0;
    if (d > 0)
        return QStringLiteral("over");
    if (d < 0)
        return QStringLiteral("short");
    return QStringLiteral("exact");
}

QString TillClosingForm::statusText() const
{
    if (!m_closed)
        return QString();
    const QString kind = statusKind();
    // Without the back office's text the amount is left out.
    const QString amount = m_closed->discrepancyFmt.value_or(QString());
    if (kind == QLatin1String("over"))
        return QStringLiteral("Over by ") + amount;
    if (kind == QLatin1String("short"))
        return QStringLiteral("Short by ") + amount;
    return QStringLiteral("Exact match");
}

void TillClosingForm::balanceEdited(const QString& text)
{
    if (!m_till || !m_till->currentSession())
        return;
    const std::optional<double> count = TillAmount::read(text);
    // Half a hundredth of tolerance absorbs floating-point rounding: against an expected 100.10,
    // "100.1" matches and "100.11" differs. Text that does not read as a number counts as no
    // difference.
    const bool differs
        = count && std::abs(*count - m_till->currentSession()->expectedClosing) > 0.005;
    if (differs == m_hasDiscrepancy)
        return;
    m_hasDiscrepancy = differs;
    emit hasDiscrepancyChanged();
}

void TillClosingForm::submit(
    const QString& balance, const QString& pettyCash, const QString& note, const QString& reason)
{
    close(balance, pettyCash, note, reason);
}

QCoro::Task<> TillClosingForm::close(QString balance, QString pettyCash, QString note, QString reason)
{
    QPointer<TillClosingForm> self(this);
    QString error;
    // Only the balance can stop the close, and a count of 0 is accepted. Petty cash that is empty
    // or unreadable goes as 0.
    if (balance.trimmed().isEmpty())
        error = QStringLiteral("Enter the closing cash amount");
    else if (!TillAmount::read(balance))
        error = QStringLiteral("Enter a valid amount");
    // Comes before the early return, so a corrected field also loses its old message.
    if (error != m_balanceError) {
        m_balanceError = error;
        emit balanceErrorChanged();
    }
    if (!error.isEmpty() || !m_till)
        co_return;
    // The reason goes whether or not its field is shown now.
    auto closing = m_till->closeTill(TillAmount::read(balance).value_or(0),
        TillAmount::read(pettyCash).value_or(0), TillAmount::optionalText(note),
        TillAmount::optionalText(reason));
    std::optional<TillSession> closed = co_await std::move(closing);
    // The form may be destroyed or its sheet closed during the wait; self is tested first because
    // m_shown belongs to the form.
    if (!self || !m_shown)
        co_return;
    if (!closed) {
        AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to close till. Please try again."), AppSnackbar::displayMs);
        co_return;
    }
    // Stored before the signal, so whoever reacts to it already reads the closed session's texts.
    m_closed = std::move(closed);
    emit closedChanged();
}

void TillClosingForm::proceed()
{
    if (!m_shown)
        return;
    emit closeRequested();
}

// Only the first call counts, so gone is sent once however often the sheet reports its closing.
void TillClosingForm::sheetClosed()
{
    if (!m_shown)
        return;
    m_shown = false;
    emit gone();
}

QString TillClosingForm::formatTime(const std::optional<QString>& text, const QTimeZone& zone)
{
    if (!text)
        return kDash;
    // The form with milliseconds is tried first, then the plain one; text that fits neither is
    // shown as it came. A time of 08:30 UTC reads "09:30" in a zone one hour ahead.
    QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(*text, Qt::ISODate);
    if (!time.isValid())
        return *text;
    return time.toTimeZone(zone).toString(QStringLiteral("HH:mm"));
}
