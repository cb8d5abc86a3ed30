#pragma once

#include "SplitPaymentLine.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One open split dialog: the bill divided between two or more methods.
// Methods the cashier has not typed into take what remains; the lines are
// given back only when they add up to the bill.
class SplitPaymentController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the opener")
    Q_PROPERTY(QStringList methods READ methods NOTIFY methodsChanged)
    Q_PROPERTY(QStringList selectableMethods READ selectableMethods CONSTANT)
    Q_PROPERTY(bool removable READ removable NOTIFY methodsChanged)
    Q_PROPERTY(QString totalText READ totalText CONSTANT)
    Q_PROPERTY(QString currency READ currency CONSTANT)
    Q_PROPERTY(int revision READ revision NOTIFY amountsChanged)
    Q_PROPERTY(QString balanceLabel READ balanceLabel NOTIFY amountsChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY amountsChanged)
    Q_PROPERTY(bool balanceRed READ balanceRed NOTIFY amountsChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY amountsChanged)
public:
    SplitPaymentController(QStringList methods, double total, QList<SplitPaymentLine> existing = {},
        QStringList selectableMethods = {}, QString currency = QStringLiteral("₹"),
        QObject* parent = nullptr);

    QStringList methods() const { return m_methods; }
    QStringList selectableMethods() const { return m_selectable; }
    bool removable() const { return m_methods.size() > 2 && m_selectable.isEmpty(); }
    QString totalText() const;
    QString currency() const { return m_currency; }
    int revision() const { return m_revision; }
    QString balanceLabel() const;
    QString balanceText() const;
    bool balanceRed() const;
    bool valid() const;
    double remaining() const;

    Q_INVOKABLE QString textOf(const QString& method) const { return m_texts.value(method); }
    Q_INVOKABLE bool shows(const QString& method) const { return m_methods.contains(method); }
    Q_INVOKABLE static QString labelOf(const QString& method);
    // Green, blue or indigo.
    Q_INVOKABLE static QString colourOf(const QString& method);
    // A leading run of digits, an optional point and at most two decimals.
    Q_INVOKABLE static QString filterAmount(const QString& text);
    // Without decimals when whole, else two; empty for 0.
    static QString amountText(double amount);

    // The cashier typed into a method's field; gives the text the field keeps.
    Q_INVOKABLE QString edit(const QString& method, const QString& text);
    Q_INVOKABLE void setFocused(const QString& method, bool focused);
    Q_INVOKABLE void toggleMethod(const QString& method);
    Q_INVOKABLE void remove(const QString& method);
    // Closes with the lines when valid; false (and open) otherwise.
    Q_INVOKABLE bool confirm();
    Q_INVOKABLE void cancel();

    bool isOpen() const { return m_open; }
    // The confirmed lines, in row order.
    QList<SplitPaymentLine> result() const { return m_result; }

signals:
    void methodsChanged();
    void amountsChanged();
    // Once: true with the lines in result(), false when cancelled.
    void finished(bool confirmed);

private:
    double amountOf(const QString& method) const;
    double sum() const;
    void redistribute();

    QStringList m_methods;
    QStringList m_selectable;
    double m_total = 0;
    QString m_currency;
    QHash<QString, QString> m_texts;
    QSet<QString> m_entered;
    QString m_focused;
    int m_revision = 0;
    bool m_open = true;
    QList<SplitPaymentLine> m_result;
};
