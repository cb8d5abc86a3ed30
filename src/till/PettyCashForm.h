#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class TillController;

// The petty cash sheet's form: the direction, the checks of the amount and
// the reason, and the recording. Made for one showing of the sheet.
class PettyCashForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made when the sheet opens")
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString amountError READ amountError NOTIFY errorsChanged)
    Q_PROPERTY(QString reasonError READ reasonError NOTIFY errorsChanged)
    Q_PROPERTY(QStringList quickReasons READ quickReasons CONSTANT)
public:
    explicit PettyCashForm(TillController* till = nullptr, QObject* parent = nullptr);

    QString type() const { return m_type; }
    void setType(const QString& type);
    bool busy() const;
    QString amountError() const { return m_amountError; }
    QString reasonError() const { return m_reasonError; }
    QStringList quickReasons() const;

    // The record button with the fields as typed.
    Q_INVOKABLE void submit(const QString& amount, const QString& reason, const QString& note);
    QCoro::Task<> record(QString amount, QString reason, QString note);
    // The sheet went (a tap outside, a drag, "Cancel" or after recording):
    // an answer still outstanding is no longer told.
    Q_INVOKABLE void sheetClosed() { m_shown = false; }

    // "Out: ₹250.0 — Cleaning supplies", in the outlet's currency.
    static QString recordedText(const QString& type, double amount, const QString& reason);

signals:
    void typeChanged();
    void busyChanged();
    void errorsChanged();
    // The recording ended while the sheet was shown: close it.
    void closeRequested();

private:
    bool validate(const QString& amount, const QString& reason);

    QPointer<TillController> m_till;
    QString m_type = QStringLiteral("out");
    QString m_amountError;
    QString m_reasonError;
    bool m_shown = true;
};
