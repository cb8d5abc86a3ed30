#pragma once

#include "MoneyAct.h"
#include "ReturnItemSheetController.h"
#include "ReturnOrderSummary.h"
#include "SaleReturnResult.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ApiService;
class CartController;

// Where the result page's buttons lead; the composition root knows the routes.
struct ReturnNavigation {
    std::function<void()> backToPos;
    std::function<void()> newReturn;
};

// Sale returns and exchanges: looks an earlier bill up by its number, puts
// the lines the cashier ticks into the cart as return lines and submits
// them, keeping the answer for the result page. Also holds the lookup
// dialog and item sheet the selling screen shows. Registered once, on first
// use, for the life of the process.
class ReturnController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the composition root")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY lookupChanged)
    Q_PROPERTY(QString lookupError READ lookupError NOTIFY lookupChanged)
    Q_PROPERTY(QString refundMethod READ refundMethod WRITE setRefundMethod NOTIFY choicesChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY submittingChanged)
    Q_PROPERTY(bool lookupOpen READ lookupOpen NOTIFY flowChanged)
    Q_PROPERTY(bool isExchange READ isExchange NOTIFY flowChanged)
    Q_PROPERTY(ReturnItemSheetController* sheet READ sheet NOTIFY flowChanged)
    Q_PROPERTY(QString resultNumberText READ resultNumberText NOTIFY resultChanged)
    Q_PROPERTY(QString resultAmountText READ resultAmountText NOTIFY resultChanged)
    Q_PROPERTY(QString resultRefundViaText READ resultRefundViaText NOTIFY resultChanged)
public:
    static constexpr qint64 kLoadedNoticeMs = 4000;
    static constexpr qint64 kErrorNoticeMs = 3000;
    // The preference where the previous build kept the keys of returns sent
    // and not yet answered: read once, the ledger keeps them now.
    static inline const QString ReturnKeysPreference = QStringLiteral("cart_return_keys");
    // The preference that keeps the bill the cart's return lines came from.
    static inline const QString ReturnBillPreference = QStringLiteral("cart_return_bill");

    ReturnController(ApiService* api, CartController* cart, QObject* parent = nullptr);
    ~ReturnController() override;

    bool isLoading() const { return m_loading; }
    QString lookupError() const { return m_lookupError; }
    const std::optional<ReturnOrderSummary>& orderSummary() const { return m_summary; }
    QString orderReturnReason() const { return m_orderReason; }
    void setOrderReturnReason(const QString& reason) { m_orderReason = reason; }
    QString orderNotes() const { return m_orderNotes; }
    void setOrderNotes(const QString& notes) { m_orderNotes = notes; }
    QString refundMethod() const { return m_refundMethod; }
    void setRefundMethod(const QString& method);
    bool isSubmitting() const { return m_submitting; }
    const std::optional<SaleReturnResult>& lastResult() const { return m_lastResult; }

    // Clears the lookup, the choices and the last result, and takes the
    // return lines out of the cart.
    Q_INVOKABLE void reset();
    // True when the bill was found and orderSummary() holds it.
    QCoro::Task<bool> lookupOrder(QString billNumber);
    // The ticked lines of the looked-up bill replace the cart's return
    // lines, in this order.
    void confirmReturnSelection(const QList<ReturnOrderItem>& lines);
    // "return" or "exchange"; true when the back office recorded it and
    // lastResult() holds its answer. Refused while one is being sent.
    QCoro::Task<bool> submit(QString returnType);

    // The selling screen's flow: the lookup dialog, then the item sheet.
    bool lookupOpen() const { return m_lookupOpen; }
    bool isExchange() const { return m_exchange; }
    ReturnItemSheetController* sheet() const { return m_sheet; }
    Q_INVOKABLE void openLookup(bool exchange);
    Q_INVOKABLE void closeLookup();
    // The dialog's "Look Up" and Enter; a blank number does nothing.
    Q_INVOKABLE void lookUp(const QString& billNumber);
    QCoro::Task<bool> runLookup(QString billNumber);
    Q_INVOKABLE void closeSheet();

    // The result page.
    QString resultNumberText() const;
    QString resultAmountText() const;
    QString resultRefundViaText() const;
    void setNavigation(ReturnNavigation navigation) { m_navigation = std::move(navigation); }
    Q_INVOKABLE void backToPos();
    Q_INVOKABLE void newReturn();

signals:
    void lookupChanged();
    void choicesChanged();
    void submittingChanged();
    void flowChanged();
    void resultChanged();

private:
    void setLoading(bool loading, const QString& error);
    void openSheet();
    void confirmSheet();
    static void reportUnreadable(const QString& error);
    // The bill of the cart's return lines: the one they were taken from,
    // else the one looked up.
    struct LinesBill {
        qint64 id = 0;
        QString serialNo;
    };
    std::optional<LinesBill> linesBill() const;
    void keepBill(const LinesBill& bill);
    void forgetBill();

    QPointer<ApiService> m_api;
    QPointer<CartController> m_cart;
    bool m_loading = false;
    QString m_lookupError;
    std::optional<ReturnOrderSummary> m_summary;
    // Kept beside the stored cart with the reason and notes: after a restart
    // "Process Return" sends the same return, to the same bill.
    std::optional<LinesBill> m_bill;
    QString m_orderReason;
    QString m_refundMethod = QStringLiteral("cash");
    QString m_orderNotes;
    std::optional<SaleReturnResult> m_lastResult;
    bool m_submitting = false;
    bool m_lookupOpen = false;
    bool m_exchange = false;
    QPointer<ReturnItemSheetController> m_sheet;
    quint64 m_resets = 0; // a lookup answer that comes after a reset is dropped
    ReturnNavigation m_navigation;
};
