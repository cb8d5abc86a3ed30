#pragma once

#include "TillSession.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class TillController;

// The till closing sheet's form and summary: the held session's figures,
// the count and whether it differs from the expected amount, the closing,
// then the closed session's result. Made for one showing of the sheet.
class TillClosingForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made when the sheet opens")
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY infoRowsChanged)
    Q_PROPERTY(bool hasDiscrepancy READ hasDiscrepancy NOTIFY hasDiscrepancyChanged)
    Q_PROPERTY(QString balanceError READ balanceError NOTIFY balanceErrorChanged)
    Q_PROPERTY(bool closed READ closed NOTIFY closedChanged)
    Q_PROPERTY(QString expectedText READ expectedText NOTIFY closedChanged)
    Q_PROPERTY(QString actualText READ actualText NOTIFY closedChanged)
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY closedChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY closedChanged)
public:
    explicit TillClosingForm(TillController* till = nullptr, QObject* parent = nullptr);

    bool busy() const;
    // {label, value, bold} for each figure of the held session; none without one.
    QVariantList infoRows() const;
    bool hasDiscrepancy() const { return m_hasDiscrepancy; }
    QString balanceError() const { return m_balanceError; }
    bool closed() const { return m_closed.has_value(); }
    QString expectedText() const;
    QString actualText() const;
    // "exact", "over" or "short".
    QString statusKind() const;
    QString statusText() const;

    // Every change of "Actual Closing Cash".
    Q_INVOKABLE void balanceEdited(const QString& text);
    // "Record & Continue" with the four fields as typed.
    Q_INVOKABLE void submit(const QString& balance, const QString& pettyCash, const QString& note,
        const QString& reason);
    QCoro::Task<> close(QString balance, QString pettyCash, QString note, QString reason);
    // "Skip" and "Continue to Shift Summary".
    Q_INVOKABLE void proceed();
    // The sheet is gone.
    Q_INVOKABLE void sheetClosed();

    // An ISO 8601 time as local hours and minutes ("09:05"); "—" for none,
    // an unreadable text as it came.
    static QString formatTime(
        const std::optional<QString>& text, const QTimeZone& zone = QTimeZone::systemTimeZone());

signals:
    void busyChanged();
    void infoRowsChanged();
    void hasDiscrepancyChanged();
    void balanceErrorChanged();
    void closedChanged();
    // Proceed: close the sheet.
    void closeRequested();
    // The sheet was closed.
    void gone();

private:
    QPointer<TillController> m_till;
    bool m_hasDiscrepancy = false;
    QString m_balanceError;
    std::optional<TillSession> m_closed;
    bool m_shown = true;
};
