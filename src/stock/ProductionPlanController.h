#pragma once

#include "ProductionPlan.h"
#include "ProductionPlanTicket.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ApiService;

// The branch's production plans as the back office last listed them, for
// one status filter; status changes, completion by executing the plan's
// items, and the production tickets. Made by the plans screen on its first
// opening and deleted with that screen's route.
class ProductionPlanController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the plans screen's route")
    // One map per plan, in list order, with what a card and the dialogs show.
    Q_PROPERTY(QVariantList plans READ planRows NOTIFY plansChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString statusFilter READ statusFilter NOTIFY statusFilterChanged)
public:
    // branchId: the logged-in staff member's branch, 0 without one.
    ProductionPlanController(ApiService* api, std::function<qint64()> branchId,
        ProductionPlanTicket::Peers ticketPeers = {}, QObject* parent = nullptr);
    ~ProductionPlanController() override;

    // Registry start-up hook: the first list fetch, started without waiting.
    void onInit();

    QCoro::Task<> fetchPlans();
    // Nothing on any failure; no state changes.
    QCoro::Task<std::optional<ProductionPlan>> fetchPlanDetail(qint64 id);
    QCoro::Task<bool> updateStatus(qint64 id, QString status);
    QCoro::Task<bool> markInProgress(qint64 id);
    // {"success": true, "successful", "failed", "results"} or {"success": false, "message"}.
    QCoro::Task<QVariantMap> executeAndComplete(qint64 id);
    // The new local count; the back office's count replaces it when it answers.
    QCoro::Task<int> incrementKotPrintCount(qint64 id);
    // The back office's count in its answer to a recorded print, if it gave one.
    static std::optional<int> serverKotPrintCount(const QVariantMap& answer);

    const QList<ProductionPlan>& plans() const { return m_plans; }
    std::optional<ProductionPlan> plan(qint64 id) const;
    QVariantList planRows() const;
    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }
    QString statusFilter() const { return m_statusFilter; }
    bool isPrinting(qint64 id) const { return m_printing.contains(id); }

    // The screen's actions, each started without waiting.
    Q_INVOKABLE void refresh();
    // Also when it is the filter already: the list is fetched again.
    Q_INVOKABLE void selectFilter(const QString& status);
    // A tile of the status dialog: "completed" runs the execution, any other
    // status is sent as it is.
    Q_INVOKABLE void chooseStatus(qint64 id, const QString& status);
    // Its "Print KOT": ignored while a print of that plan runs.
    Q_INVOKABLE void printKot(qint64 id);

    // The screen's completion flow with its notices; awaitable for tests.
    QCoro::Task<> completePlan(qint64 id);
    QCoro::Task<> printPlan(ProductionPlan plan);

signals:
    void plansChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void statusFilterChanged();

private:
    void _updatePlan(qint64 id, const std::function<ProductionPlan(const ProductionPlan&)>& change);
    void setPlans(QList<ProductionPlan> plans);
    void setErrorMessage(const QString& text);
    void setLoading(bool loading);

    QPointer<ApiService> m_api;
    std::function<qint64()> m_branchId;
    ProductionPlanTicket m_ticket;
    QList<ProductionPlan> m_plans;
    bool m_isLoading = false; // cleared by the first of overlapping fetches to end
    QString m_errorMessage;
    QString m_statusFilter = QStringLiteral("all");
    QSet<qint64> m_printing;
};
