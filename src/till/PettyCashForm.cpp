/*
 * Takes one petty cash entry from the typed fields to the notice about its outcome. submit starts
 * record, which checks the fields, hands the entry to the till controller and waits; then it asks
 * the sheet to close and reports success or failure. m_shown guards that last part: it drops when
 * the sheet goes or an outcome is told, and later answers stay silent.
 */
#include "PettyCashForm.h"

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "ServiceRegistry.h"
#include "TillAmount.h"
#include "TillController.h"

#include <QLocale>

namespace {
constexpr qint64 kNoticeMs = 3000;
}

PettyCashForm::PettyCashForm(TillController* till, QObject* parent)
    : QObject(parent)
    , m_till(till ? till : ServiceRegistry::instance().find<TillController>())
{
    // The form keeps no busy flag of its own; busy() reads the till's, so the till's signal is
    // passed on.
    if (m_till)
        connect(m_till, &TillController::isLoadingChanged, this, &PettyCashForm::busyChanged);
}

void PettyCashForm::setType(const QString& type)
{
    // Values other than "in" and "out" are ignored without a signal, so m_type is one of the two
    // at any time.
    if (m_type == type || (type != QLatin1String("in") && type != QLatin1String("out")))
        return;
    m_type = type;
    emit typeChanged();
}

bool PettyCashForm::busy() const { return m_till && m_till->isLoading(); }

QStringList PettyCashForm::quickReasons() const
{
    return { QStringLiteral("Supplies / stationery"), QStringLiteral("Cleaning supplies"),
        QStringLiteral("Miscellaneous expense"), QStringLiteral("Customer change"),
        QStringLiteral("Cash received (deposit)"), QStringLiteral("Other") };
}

bool PettyCashForm::validate(const QString& amount, const QString& reason)
{
    // Both messages are worked out before either is stored, so one signal covers both and a
    // corrected field loses its old message. "0" and "-5" are refused as amounts.
    QString amountError;
    if (amount.trimmed().isEmpty())
        amountError = QStringLiteral("Enter an amount");
    else if (const auto value = TillAmount::read(amount); !value || *value <= 0)
        amountError = QStringLiteral("Enter a valid positive amount");
    const QString reasonError
        = reason.trimmed().isEmpty() ? QStringLiteral("Enter a reason") : QString();
    if (amountError != m_amountError || reasonError != m_reasonError) {
        m_amountError = amountError;
        m_reasonError = reasonError;
        emit errorsChanged();
    }
    return amountError.isEmpty() && reasonError.isEmpty();
}

void PettyCashForm::submit(const QString& amount, const QString& reason, const QString& note)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    record(amount, reason, note);
}

// The texts are taken by value because the coroutine can outlive the caller's strings.
QCoro::Task<> PettyCashForm::record(QString amount, QString reason, QString note)
{
    QPointer<PettyCashForm> self(this);
    if (!validate(amount, reason) || !m_till)
        co_return;
    const double value = TillAmount::read(amount).value_or(0);
    const QString why = reason.trimmed();
    // Copied before the wait, so the notice names the direction that was recorded even if the
    // switch is moved meanwhile.
    const QString type = m_type;
    auto recording = m_till->addPettyCash(type, value, why, TillAmount::optionalText(note));
    const bool recorded = co_await std::move(recording);
    // The form can be destroyed during the wait, so self is tested before any member is touched.
    if (!self || !m_shown)
        co_return;
    m_shown = false;
    // From here on only locals and static calls are used, so the form may go while the sheet
    // closes.
    emit closeRequested();
    if (recorded)
        AppSnackbar::instance().showTitled(QStringLiteral("success"),
            QStringLiteral("Petty Cash Recorded"), recordedText(type, value, why), kNoticeMs);
    else
        AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to record petty cash"), kNoticeMs);
}

QString PettyCashForm::recordedText(const QString& type, double amount, const QString& reason)
{
    // The shortest text that reads back as the amount, with a decimal digit.
    QString figure = QString::number(amount, 'f', QLocale::FloatingPointShortest);
    // A whole amount gets a decimal digit: 250 becomes "250.0", while 12.5 stays as it is.
    if (!figure.contains(QLatin1Char('.')))
        figure += QStringLiteral(".0");
    return (type == QLatin1String("in") ? QStringLiteral("In") : QStringLiteral("Out"))
        + QStringLiteral(": ") + AppConfig::currencySymbol() + figure + QStringLiteral(" — ") + reason;
}
