#pragma once

#include "TableModel.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;

// The floor's merge and swap modes with their picks, and the merge, swap
// and unmerge requests. One per floor screen; at most one mode is on.
class TableManagementController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the floor route")
    Q_PROPERTY(bool isMergeMode READ isMergeMode NOTIFY changed)
    Q_PROPERTY(bool isSwapMode READ isSwapMode NOTIFY changed)
    Q_PROPERTY(bool isInActiveMode READ isInActiveMode NOTIFY changed)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // The banner: title, subtitle, the anchor's name, the picks (id, name),
    // the hint, the confirm label and whether it may be pressed.
    Q_PROPERTY(QString bannerTitle READ bannerTitle NOTIFY changed)
    Q_PROPERTY(QString bannerSubtitle READ bannerSubtitle NOTIFY changed)
    Q_PROPERTY(QString anchorName READ anchorName NOTIFY changed)
    Q_PROPERTY(QVariantList picks READ picks NOTIFY changed)
    Q_PROPERTY(QString pickHint READ pickHint NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)
    // The cards' flags: the anchor (merge primary or swap source) and the picks.
    Q_PROPERTY(double anchorId READ anchorId NOTIFY changed)
    Q_PROPERTY(QVariantList pickIds READ pickIds NOTIFY changed)

public:
    explicit TableManagementController(QObject* parent = nullptr);

    bool isMergeMode() const { return m_mergeMode; }
    bool isSwapMode() const { return m_swapMode; }
    bool isInActiveMode() const { return m_mergeMode || m_swapMode; }
    bool isProcessing() const { return m_processing; }
    QString errorMessage() const { return m_error; }
    const std::optional<TableModel>& mergePrimary() const { return m_mergePrimary; }
    const QList<TableModel>& mergeSecondaries() const { return m_secondaries; }
    const std::optional<TableModel>& swapSource() const { return m_swapSource; }
    const std::optional<TableModel>& swapTarget() const { return m_swapTarget; }
    std::optional<qint64> lastMergeGroupId() const { return m_lastMergeGroupId; }

    QString bannerTitle() const;
    QString bannerSubtitle() const;
    QString anchorName() const;
    qint64 anchorId() const;
    QVariantList pickIds() const;
    QVariantList picks() const;
    QString pickHint() const;
    QString confirmLabel() const;
    bool confirmEnabled() const;

    // The card flags of a table while a mode is on.
    bool isMergeLead(qint64 tableId) const;
    bool isSwapSource(qint64 tableId) const;
    bool isTargetSelected(qint64 tableId) const;

    void enterMergeMode(const TableModel& table);
    Q_INVOKABLE void exitMergeMode();
    void toggleSecondarySelection(const TableModel& table);
    QCoro::Task<bool> confirmMerge();

    void enterSwapMode(const TableModel& table);
    Q_INVOKABLE void exitSwapMode();
    void selectSwapTarget(const TableModel& table);
    Q_INVOKABLE void clearSwapTarget();
    QCoro::Task<bool> confirmSwap(TableModel target);
    QCoro::Task<bool> swapById(qint64 tableAId, qint64 tableBId);
    QCoro::Task<bool> unmergeTableGroup(qint64 mergeGroupId);

signals:
    void changed();

private:
    void begin();
    bool finish(bool success, const std::optional<QString>& message, const QString& fallback);

    ApiService* m_api;
    bool m_mergeMode = false;
    bool m_swapMode = false;
    bool m_processing = false;
    QString m_error;
    std::optional<TableModel> m_mergePrimary;
    QList<TableModel> m_secondaries;
    std::optional<TableModel> m_swapSource;
    std::optional<TableModel> m_swapTarget;
    std::optional<qint64> m_lastMergeGroupId;
};
