#pragma once

#include "StockIssuesController.h"
#include "StockIssue.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>


// What the receive stock issue screen shows and sends: the issue of the
// route's id, one quantity text per line, the notes and the receipt. An
// issue that cannot be loaded or read, or a route without an integer id,
// gives the error state.
class ReceiveStockIssueState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the receive stock issue route")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY issueChanged)
    Q_PROPERTY(bool canReceive READ canReceive NOTIFY issueChanged)
    Q_PROPERTY(QString title READ title NOTIFY issueChanged)
    Q_PROPERTY(double issueId READ issueIdValue NOTIFY issueChanged)
    // {glyph, label, value} rows of the summary card, without the status.
    Q_PROPERTY(QVariantList summaryRows READ summaryRows NOTIFY issueChanged)
    Q_PROPERTY(QString badge READ badge NOTIFY issueChanged)
    Q_PROPERTY(QString tone READ tone NOTIFY issueChanged)
    Q_PROPERTY(QString dcNumber READ dcNumber NOTIFY issueChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY issueChanged)
    // {name, unit, issued, received, discrepancy} per line.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY issueChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY issueChanged)
    Q_PROPERTY(QStringList quantityTexts READ quantityTexts NOTIFY quantityTextsChanged)
    Q_PROPERTY(QString notesText READ notesText WRITE setNotesText NOTIFY notesTextChanged)
    Q_PROPERTY(StockIssuesController* controller READ controller CONSTANT)
public:
    ReceiveStockIssueState(StockIssuesController* controller, const QVariant& routeArgument,
        QObject* parent = nullptr);

    // The route's argument as an issue id: a whole number, nothing else.
    static std::optional<qint64> idFrom(const QVariant& argument);

    // Registration loads the route's issue.
    void onInit() { load(); }

    // With no id: the route's issue, with the spinner, rebuilding the
    // inputs; with an id (after a receipt): quietly, keeping them.
    QCoro::Task<> load(std::optional<qint64> id = std::nullopt);
    QCoro::Task<> submit();

    Q_INVOKABLE void retry() { load(); }
    Q_INVOKABLE void confirm() { submit(); }
    Q_INVOKABLE void viewDc();
    // Keeps the leading digits with at most one point; the text kept.
    Q_INVOKABLE QString setQuantityText(int row, const QString& typed);
    // The shortage the typed quantity leaves ("-2.50"), or empty.
    Q_INVOKABLE QString shortageText(int row) const;

    // The receipt as it would be sent now.
    QVariantMap payload() const;

    const std::optional<StockIssue>& issue() const { return m_issue; }
    bool loading() const { return m_loading; }
    bool submitting() const { return m_submitting; }
    bool loaded() const { return m_issue.has_value(); }
    bool canReceive() const { return m_issue && m_issue->canReceive(); }
    QString title() const;
    double issueIdValue() const { return m_issue ? double(m_issue->id) : 0; }
    QVariantList summaryRows() const;
    QString badge() const;
    QString tone() const;
    QString dcNumber() const { return m_issue ? m_issue->dcNumber.value_or(QString()) : QString(); }
    QString notice() const;
    QVariantList rows() const;
    int itemCount() const { return m_issue ? int(m_issue->items.size()) : 0; }
    QStringList quantityTexts() const { return m_quantityTexts; }
    QString notesText() const { return m_notesText; }
    void setNotesText(const QString& text);
    StockIssuesController* controller() const { return m_controller; }

signals:
    void loadingChanged();
    void submittingChanged();
    void issueChanged();
    void quantityTextsChanged();
    void notesTextChanged();

private:
    void setLoading(bool value);
    void setSubmitting(bool value);

    QPointer<StockIssuesController> m_controller;
    std::optional<qint64> m_routeId;
    std::optional<StockIssue> m_issue;
    bool m_loading = true;
    bool m_submitting = false;
    QStringList m_quantityTexts;
    QString m_notesText;
};
