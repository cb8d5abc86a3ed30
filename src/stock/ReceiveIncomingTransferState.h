#pragma once

#include "IncomingTransfersController.h"
#include "IncomingTransfer.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;

// What the receive transfer screen shows and sends: the transfer of the
// route's id (read straight from the back office), one quantity text per
// line, the receipt and the rejection. A successful one asks to close the
// screen. A transfer that cannot be loaded or read, or a route without an
// integer id, gives the error state.
class ReceiveIncomingTransferState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the receive incoming transfer route")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY transferChanged)
    Q_PROPERTY(bool canReceive READ canReceive NOTIFY transferChanged)
    Q_PROPERTY(QString title READ title NOTIFY transferChanged)
    Q_PROPERTY(double transferId READ transferIdValue NOTIFY transferChanged)
    Q_PROPERTY(QVariantList summaryRows READ summaryRows NOTIFY transferChanged)
    Q_PROPERTY(QString badge READ badge NOTIFY transferChanged)
    Q_PROPERTY(QString tone READ tone NOTIFY transferChanged)
    Q_PROPERTY(bool hasDc READ hasDc NOTIFY transferChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY transferChanged)
    // {name, unit, dispatched, received, matchText, matched, matchColumn} per line.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY transferChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY transferChanged)
    Q_PROPERTY(QStringList quantityTexts READ quantityTexts NOTIFY quantityTextsChanged)
    Q_PROPERTY(QString notesText READ notesText WRITE setNotesText NOTIFY notesTextChanged)
    Q_PROPERTY(IncomingTransfersController* controller READ controller CONSTANT)
public:
    // api: null takes the registered client.
    ReceiveIncomingTransferState(IncomingTransfersController* controller,
        const QVariant& routeArgument, ApiService* api = nullptr, QObject* parent = nullptr);

    void onInit() { load(); }

    QCoro::Task<> load();
    QCoro::Task<> submit();
    QCoro::Task<> reject(QString reason);

    Q_INVOKABLE void retry() { load(); }
    Q_INVOKABLE void confirm() { submit(); }
    // The dialog's "Reject" with its reason.
    Q_INVOKABLE void confirmReject(const QString& reason) { reject(reason); }
    Q_INVOKABLE void viewDc();
    Q_INVOKABLE QString setQuantityText(int row, const QString& typed);

    QVariantMap payload() const;

    const std::optional<IncomingTransfer>& transfer() const { return m_transfer; }
    bool loading() const { return m_loading; }
    bool submitting() const { return m_submitting; }
    bool loaded() const { return m_transfer.has_value(); }
    bool canReceive() const { return m_transfer && m_transfer->canReceive(); }
    QString title() const;
    double transferIdValue() const { return m_transfer ? double(m_transfer->id) : 0; }
    QVariantList summaryRows() const;
    QString badge() const;
    QString tone() const;
    bool hasDc() const { return m_transfer && m_transfer->externalDispatchId; }
    QString notice() const;
    QVariantList rows() const;
    int itemCount() const { return m_transfer ? int(m_transfer->items.size()) : 0; }
    QStringList quantityTexts() const { return m_quantityTexts; }
    QString notesText() const { return m_notesText; }
    void setNotesText(const QString& text);
    IncomingTransfersController* controller() const { return m_controller; }

signals:
    void loadingChanged();
    void submittingChanged();
    void transferChanged();
    void quantityTextsChanged();
    void notesTextChanged();
    // A receipt or rejection went through: the screen goes back.
    void closeRequested();

private:
    void setLoading(bool value);
    void setSubmitting(bool value);

    QPointer<IncomingTransfersController> m_controller;
    QPointer<ApiService> m_api;
    std::optional<qint64> m_routeId;
    std::optional<IncomingTransfer> m_transfer;
    bool m_loading = true;
    bool m_submitting = false;
    QStringList m_quantityTexts;
    QString m_notesText;
};
