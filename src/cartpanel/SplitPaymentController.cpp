/*
 * Divides one total between payment methods and keeps each row's amount as text. Typing goes
 * through edit(), which filters the text, records whether the row counts as entered, and lets
 * redistribute() refill the others. The balance and valid() are computed from those same texts, so
 * what is shown is what is checked. confirm() or cancel() closes the dialog and emits finished()
 * once.
 */
#include "SplitPaymentController.h"
#include "VariantRead.h"

#include <QRegularExpression>

#include <cmath>

namespace {
// Comparisons at the half-paisa edges are made on the printed amounts, so
// a binary remainder just under an edge does not flip the answer.
constexpr double kEdge = 1e-9;
// Half of 0.01: a smaller difference prints as 0.00 and counts as settled.
constexpr double kSettled = 0.005;
}

SplitPaymentController::SplitPaymentController(QStringList methods, double total,
    QList<SplitPaymentLine> existing, QStringList selectableMethods, QString currency, QObject* parent)
    : QObject(parent)
    , m_methods(std::move(methods))
    , m_selectable(std::move(selectableMethods))
    , m_total(total)
    , m_currency(std::move(currency))
{
    // Existing lines for methods outside the list are ignored, and the first line wins if a method
    // occurs twice. An amount of 250 is shown as "250" and 99.5 as "99.50". These rows count as
    // entered, so a later redistribution leaves them alone.
    for (const QString& method : std::as_const(m_methods)) {
        for (const SplitPaymentLine& line : std::as_const(existing)) {
            if (line.method != method)
                continue;
            m_texts.insert(method,
                line.amount == std::floor(line.amount) ? QString::number(qint64(line.amount))
                                                       : QString::number(line.amount, 'f', 2));
            m_entered.insert(method);
            break;
        }
    }
    // The first row's field has the focus when the dialog opens.
    if (!m_methods.isEmpty())
        m_focused = m_methods.first();
}

QString SplitPaymentController::labelOf(const QString& method)
{
    if (method == QLatin1String("cash"))
        return QStringLiteral("Cash");
    if (method == QLatin1String("card"))
        return QStringLiteral("Card");
    return QStringLiteral("Online");
}

QString SplitPaymentController::colourOf(const QString& method)
{
    if (method == QLatin1String("cash"))
        return QStringLiteral("#2E7D32");
    if (method == QLatin1String("card"))
        return QStringLiteral("#1565C0");
    return QStringLiteral("#3949AB");
}

QString SplitPaymentController::filterAmount(const QString& text)
{
    // Each part is optional, so the pattern matches any text, if only with an empty result:
    // "12.345" gives "12.34", "12a3" gives "12", "abc" gives nothing.
    static const QRegularExpression leading(QStringLiteral("^\\d*(\\.\\d{0,2})?"));
    return leading.match(text).captured(0);
}

QString SplitPaymentController::amountText(double amount)
{
    if (amount == 0)
        return {};
    if (const auto whole = VariantRead::exactInteger(amount))
        return QString::number(*whole);
    return QString::number(amount, 'f', 2);
}

QString SplitPaymentController::totalText() const
{
    return m_currency + QString::number(m_total, 'f', 2);
}

double SplitPaymentController::amountOf(const QString& method) const
{
    bool ok = false;
    const double value = m_texts.value(method).trimmed().toDouble(&ok);
    // Empty text, or a lone "." while typing, reads as 0.
    return ok ? value : 0;
}

double SplitPaymentController::sum() const
{
    double total = 0;
    for (const QString& method : m_methods)
        total += amountOf(method);
    return total;
}

double SplitPaymentController::remaining() const
{
    return m_total - sum();
}

QString SplitPaymentController::balanceLabel() const
{
    // A balance of -0.003 still reads "Remaining" with 0.00, while -0.01 reads "Over by" with
    // 0.01. The label carries the direction, so balanceText() can drop the sign.
    return remaining() >= -kSettled - kEdge ? QStringLiteral("Remaining") : QStringLiteral("Over by");
}

QString SplitPaymentController::balanceText() const
{
    return m_currency + QString::number(std::fabs(remaining()), 'f', 2);
}

bool SplitPaymentController::balanceRed() const
{
    return std::fabs(remaining()) >= kSettled - kEdge;
}

bool SplitPaymentController::valid() const
{
    // The limit is the same as in balanceRed(), so a red balance cannot be confirmed. The row
    // count is checked here because remove() itself sets no minimum.
    if (m_methods.size() < 2 || std::fabs(remaining()) >= kSettled - kEdge)
        return false;
    for (const QString& method : m_methods) {
        if (amountOf(method) <= 0)
            return false;
    }
    return true;
}

QString SplitPaymentController::edit(const QString& method, const QString& text)
{
    if (!m_open || !m_methods.contains(method))
        return text;
    const QString kept = filterAmount(text);
    m_texts.insert(method, kept);
    // An emptied field gives up its entered state and can be filled automatically again once it
    // loses the focus.
    if (kept.trimmed().isEmpty())
        m_entered.remove(method);
    else
        m_entered.insert(method);
    redistribute();
    return kept;
}

void SplitPaymentController::setFocused(const QString& method, bool focused)
{
    if (focused)
        m_focused = method;
    else if (m_focused == method)
        m_focused.clear();
}

// Gives the first row that is neither entered nor focused whatever the entered rows leave, and
// empties the other such rows. With a total of 500 over cash, card and online, typing 200 for cash
// puts 300 in card and nothing in online; typing 100 for card then puts 200 in online.
void SplitPaymentController::redistribute()
{
    double entered = 0;
    for (const QString& method : std::as_const(m_methods)) {
        if (m_entered.contains(method))
            entered += amountOf(method);
    }
    bool first = true;
    for (const QString& method : std::as_const(m_methods)) {
        // The focused row is skipped even when empty, so a field the cashier has just cleared is
        // not refilled under the cursor.
        if (m_entered.contains(method) || method == m_focused)
            continue;
        // When the entered amounts exceed the total, the clamp gives 0 instead of a negative
        // amount, and the excess shows in the balance.
        const double amount = first ? std::clamp(m_total - entered, 0.0, m_total) : 0.0;
        first = false;
        m_texts.insert(method, amountText(amount));
    }
    // textOf() is a plain call without a notify signal, so QML bindings need a changing property
    // such as this one to read the texts again.
    ++m_revision;
    emit amountsChanged();
}

void SplitPaymentController::toggleMethod(const QString& method)
{
    if (!m_methods.contains(method)) {
        m_methods << method;
        // The new row starts as not entered, so redistribute() may give it the remainder, but only
        // if no earlier row is free to take it.
        m_texts.insert(method, QString());
        emit methodsChanged();
        redistribute();
    } else if (m_methods.size() > 2) {
        remove(method);
    }
}

void SplitPaymentController::remove(const QString& method)
{
    if (!m_methods.removeOne(method))
        return;
    m_entered.remove(method);
    m_texts.remove(method);
    if (m_focused == method)
        m_focused.clear();
    emit methodsChanged();
    redistribute();
}

bool SplitPaymentController::confirm()
{
    if (!m_open || !valid())
        return false;
    // The lines are complete and the dialog marked closed before finished() is emitted, so a
    // listener can read result() and a second confirm() or cancel() does nothing.
    m_result.clear();
    for (const QString& method : std::as_const(m_methods))
        m_result << SplitPaymentLine { method, amountOf(method) };
    m_open = false;
    emit finished(true);
    return true;
}

void SplitPaymentController::cancel()
{
    if (!m_open)
        return;
    m_open = false;
    emit finished(false);
}
