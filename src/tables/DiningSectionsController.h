#pragma once

#include "DiningSectionResponse.h"
#include "NetworkCheckMixin.h"
#include "TableModel.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

// The dine-in floor of the current branch: its sections, every section's
// tables and the selected section, loaded from the back office, cached in
// the local store for offline use, and kept 30 s before a reload. One for
// the terminal, made by its first user (ensureRegistered).
class DiningSectionsController : public QObject, public NetworkCheckMixin {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Found in the service registry")
    Q_PROPERTY(QVariantList diningSections READ diningSectionsForQml NOTIFY changed)
    Q_PROPERTY(QVariantList tables READ tablesForQml NOTIFY changed)
    Q_PROPERTY(QVariantMap sectionTables READ sectionTablesForQml NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(qint64 selectedSectionId READ selectedSectionId NOTIFY changed)
    Q_PROPERTY(QString selectedSectionName READ selectedSectionName NOTIFY changed)

public:
    static constexpr qint64 kFreshMs = 30000;
    static constexpr int kMaxRetries = 3;
    static constexpr qint64 kRetryStepMs = 5000;

    explicit DiningSectionsController(QObject* parent = nullptr);

    // The registered controller, made and registered when there is none.
    static DiningSectionsController& ensureRegistered();

    const QList<DiningSection>& diningSections() const { return m_sections; }
    const QList<TableModel>& tables() const { return m_tables; }
    const QMap<qint64, QList<TableModel>>& sectionTables() const { return m_sectionTables; }
    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }
    qint64 selectedSectionId() const { return m_selectedSectionId; }
    QString selectedSectionName() const { return m_selectedSectionName; }
    int retryCount() const { return m_retryCount; }

    // One sections load per branch at a time: a call while one runs for the
    // same branch waits for it.
    QCoro::Task<> fetchDiningSections();
    QCoro::Task<> fetchDiningSectionsIfStale();
    bool isDataFresh() const;
    // Every section's tables at once; a call overtaken by a later one sets
    // nothing.
    QCoro::Task<> fetchAllSectionTables();
    QCoro::Task<> fetchTables(qint64 sectionId);
    // The message of a failed load, "Something went wrong" without one.
    void handleError(const std::optional<QString>& message);

    QVariantList diningSectionsForQml() const;
    QVariantList tablesForQml() const;
    QVariantMap sectionTablesForQml() const;

signals:
    void changed();
    // The whole navigation stack is to be replaced by the route.
    void navigationRequested(const QString& route);
    void sectionsLoadEnded();

private:
    QCoro::Task<> runSectionsLoad(int branchId);
    QCoro::Task<> applySections(QList<DiningSection> branchSections);
    void scheduleRetry();
    void setSelectedSection(qint64 id, const QString& name);
    void setHasDiningTables(bool value);
    void setLoading(bool value);
    void setError(const QString& message);

    void writeSectionsCache(const QList<DiningSection>& sections);
    void loadSectionsFromCache();
    void loadAllTablesFromCache();
    QList<TableModel> cachedTables(qint64 sectionId);
    void writeTablesCache(qint64 sectionId, const QList<TableModel>& tables);

    QList<DiningSection> m_sections;
    QList<TableModel> m_tables;
    QMap<qint64, QList<TableModel>> m_sectionTables;
    bool m_isLoading = false;
    QString m_errorMessage;
    qint64 m_selectedSectionId = 1;
    bool m_selectionAssigned = false;
    QString m_selectedSectionName = QStringLiteral("Ground Floor");

    std::optional<QDateTime> m_lastFetchTime;
    int m_lastFetchBranchId = 0;
    bool m_inFlight = false;
    quint64 m_inFlightSerial = 0;
    int m_inFlightBranchId = 0;
    quint64 m_loadSerial = 0;
    quint64 m_tablesGeneration = 0;
    int m_retryCount = 0;
};
