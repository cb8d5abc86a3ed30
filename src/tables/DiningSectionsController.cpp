/*
 * Loads the floor of the current branch and keeps it in memory for QML. fetchDiningSections()
 * admits one load per branch and passes it to runSectionsLoad(), which asks the back office or
 * falls back to the local store; applySections() then caches the answer, selects the first section
 * and loads the tables of all sections. The work runs in coroutines on shared members, so after a
 * wait the code checks through a QPointer that the controller still exists, and serial numbers
 * tell an older load from a newer one. Failures leave sections already held in place and lead to a
 * limited number of retries.
 */
#include "DiningSectionsController.h"

#include "ApiService.h"
#include "AppStateController.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace {
const QString kDiningTag = QStringLiteral("[DiningSections] ");

ApiService& diningApi()
{
    if (auto* api = ServiceRegistry::instance().find<ApiService>())
        return *api;
    // The client keeps no state; one for the process outlives any request.
    static ApiService* own = new ApiService;
    return *own;
}

DatabaseService* diningCache()
{
    return ServiceRegistry::instance().find<DatabaseService>();
}

// Goes through toJson() so that QML sees the same field names as the stored rows.
QVariantList diningTablesForQml(const QList<TableModel>& tables)
{
    QVariantList out;
    for (const TableModel& t : tables)
        out.append(t.toJson().toVariantMap());
    return out;
}
}

DiningSectionsController::DiningSectionsController(QObject* parent)
    : QObject(parent)
{
}

// Looks the controller up before making one, so callers share one state and one load record.
DiningSectionsController& DiningSectionsController::ensureRegistered()
{
    ServiceRegistry& r = ServiceRegistry::instance();
    if (auto* found = r.find<DiningSectionsController>())
        return *found;
    return *r.put(new DiningSectionsController,
        { .permanent = true, .qmlName = QStringLiteral("diningSectionsController") });
}

QCoro::Task<> DiningSectionsController::fetchDiningSections()
{
    if (StoreInfoManager::seatServiceEnabled()) {
        // Seat-service outlets have no floor.
        setHasDiningTables(false);
        co_return;
    }
    // Read once, so that the whole load filters and stamps its result for the branch it began
    // with, even if the current branch changes during a wait.
    const int branchId = StoreInfoManager::branchId();
    QPointer<DiningSectionsController> self(this);
    if (m_inFlight && m_inFlightBranchId == branchId) {
        const quint64 joined = m_inFlightSerial;
        // sectionsLoadEnded carries no serial, so a load for another branch wakes the waiters too.
        // The loop goes back to waiting until the joined load has ended or a newer one has taken
        // over the record.
        while (self && m_inFlight && m_inFlightSerial == joined)
            co_await qCoro(this, &DiningSectionsController::sectionsLoadEnded);
        co_return;
    }
    const quint64 serial = ++m_loadSerial;
    m_inFlight = true;
    m_inFlightSerial = serial;
    m_inFlightBranchId = branchId;
    co_await runSectionsLoad(branchId);
    if (!self)
        co_return;
    // A load for another branch may have taken over the record during the wait; this one must not
    // clear it then. The signal goes out in both cases, or the callers that joined would keep
    // waiting.
    if (m_inFlightSerial == serial)
        m_inFlight = false;
    emit sectionsLoadEnded();
}

// Sets the loading flag, clears the last error and ends with the flag cleared, also after an
// exception. The returns that skip the end are those where the controller is gone.
QCoro::Task<> DiningSectionsController::runSectionsLoad(int branchId)
{
    QPointer<DiningSectionsController> self(this);
    setLoading(true);
    setError(QString());
    try {
        const bool online = co_await checkNetworkBeforeApiCall(QStringLiteral("Dining Tables"));
        if (!self)
            co_return;
        if (!online) {
            loadSectionsFromCache();
        } else {
            const DiningResult<DiningSectionResponse> answer = co_await diningApi().getDiningSections();
            if (!self)
                co_return;
            if (answer.success && answer.data) {
                QList<DiningSection> branchSections;
                for (const DiningSection& s : answer.data->data) {
                    if (s.branchId == branchId)
                        branchSections.append(s);
                }
                // An answer without sections for this branch does not empty a floor already held.
                // The store is tried when memory is empty, and when that gives nothing either, the
                // floor is switched off.
                if (branchSections.isEmpty()) {
                    if (m_sections.isEmpty())
                        loadSectionsFromCache();
                    if (m_sections.isEmpty()) {
                        setHasDiningTables(false);
                        setError(QStringLiteral("No dining sections found for current branch"));
                    }
                } else {
                    co_await applySections(branchSections);
                    if (!self)
                        co_return;
                }
                // Reached for an answer without matching sections too: a successful answer counts
                // as a fetch and starts the retry count afresh.
                m_retryCount = 0;
                m_lastFetchTime = Clock::instance().now();
                m_lastFetchBranchId = branchId;
            } else {
                handleError(answer.message);
                if (m_sections.isEmpty())
                    loadSectionsFromCache();
                // Has to follow the cache read: when the store has supplied sections,
                // scheduleRetry() resets the count and plans nothing.
                scheduleRetry();
            }
        }
    } catch (const std::exception& e) {
        // The exception may arrive after a wait, so the controller is checked here before its
        // members are touched.
        if (!self)
            co_return;
        handleError(QString::fromUtf8(e.what()));
        if (m_sections.isEmpty())
            loadSectionsFromCache();
        scheduleRetry();
    }
    if (self)
        setLoading(false);
}

// The list must not be empty, since its first section becomes the selected one; runSectionsLoad()
// checks this. It is taken by value so that the coroutine owns it across the wait.
QCoro::Task<> DiningSectionsController::applySections(QList<DiningSection> branchSections)
{
    QPointer<DiningSectionsController> self(this);
    writeSectionsCache(branchSections);
    setHasDiningTables(true);
    m_sections = branchSections;
    // Starts a separate load of this section's tables when the selection is new, next to the load
    // of all sections below.
    setSelectedSection(branchSections.first().id, branchSections.first().name);
    emit changed();
    co_await fetchAllSectionTables();
    if (!self)
        co_return;
    // The section is looked up again after the wait, as the selection may have moved on. Without
    // an entry for it, m_tables stays as it is.
    if (m_sectionTables.contains(m_selectedSectionId)) {
        m_tables = m_sectionTables.value(m_selectedSectionId);
        emit changed();
    }
}

// Plans another load while there are no sections at all. The delay grows by 5 s a step: 5 s, 10 s
// and 15 s, and after the third retry nothing more is planned until a successful answer resets the
// count.
void DiningSectionsController::scheduleRetry()
{
    if (!m_sections.isEmpty()) {
        m_retryCount = 0;
        return;
    }
    if (m_retryCount >= kMaxRetries)
        return;
    ++m_retryCount;
    const qint64 delay = m_retryCount * kRetryStepMs;
    qInfo().noquote() << kDiningTag + QStringLiteral("Retry %1 in %2 s").arg(m_retryCount).arg(delay / 1000);
    Clock::instance().schedule(delay, this, [this] {
        // Sections may have arrived by another load while the timer ran.
        if (m_sections.isEmpty())
            fetchDiningSections(); // runs on by itself
    });
}

bool DiningSectionsController::isDataFresh() const
{
    // A fetch for another branch does not count, nor does one that left no tables behind.
    if (!m_lastFetchTime || m_lastFetchBranchId != StoreInfoManager::branchId()
        || m_sectionTables.isEmpty())
        return false;
    // At exactly 30 s the data is already stale.
    return m_lastFetchTime->msecsTo(Clock::instance().now()) < kFreshMs;
}

QCoro::Task<> DiningSectionsController::fetchDiningSectionsIfStale()
{
    if (!isDataFresh())
        co_await fetchDiningSections();
}

// An empty message is treated like a missing one. A text containing "Session expired" also sends
// the terminal to the login route, so the wording of that message matters.
void DiningSectionsController::handleError(const std::optional<QString>& message)
{
    const QString text = message && !message->isEmpty() ? *message : QStringLiteral("Something went wrong");
    setError(text);
    if (text.contains(QLatin1String("Session expired")))
        emit navigationRequested(QStringLiteral("/login"));
}

// Sends one request per section and gathers the answers in a map of its own, which replaces
// m_sectionTables in one step at the end. Until then the old tables stay visible. m_tables is left
// to the caller, except when the tables come from the store.
QCoro::Task<> DiningSectionsController::fetchAllSectionTables()
{
    if (m_sections.isEmpty())
        co_return;
    if (!isOnline()) {
        loadAllTablesFromCache();
        co_return;
    }
    QPointer<DiningSectionsController> self(this);
    const quint64 generation = ++m_tablesGeneration;
    // A copy, because m_sections may be replaced during a wait and requests[i] must keep matching
    // sections[i].
    const QList<DiningSection> sections = m_sections;
    try {
        // Every request goes out before the first answer is awaited.
        std::vector<QCoro::Task<DiningResult<TableResponse>>> requests;
        requests.reserve(size_t(sections.size()));
        for (const DiningSection& s : sections)
            requests.push_back(diningApi().getTableList(s.id));
        QMap<qint64, QList<TableModel>> fresh;
        for (qsizetype i = 0; i < sections.size(); ++i) {
            const qint64 id = sections[i].id;
            DiningResult<TableResponse> answer;
            // Caught per section, so that one failed request does not cost the answers of the
            // others.
            try {
                answer = co_await std::move(requests[size_t(i)]);
            } catch (const std::exception& e) {
                answer.message = QString::fromUtf8(e.what());
            }
            if (!self)
                co_return;
            // Compared anew after each answer, as a later load can start during any of the waits.
            // An overtaken load must not write older tables over newer ones in the store.
            const bool current = generation == m_tablesGeneration;
            if (answer.success && answer.data) {
                if (current)
                    writeTablesCache(id, answer.data->data);
                fresh.insert(id, answer.data->data);
            } else {
                qWarning().noquote() << kDiningTag
                        + QStringLiteral("Tables of section %1 not loaded: %2")
                              .arg(id)
                              .arg(answer.message.value_or(QString()));
                // A failed section falls back to its stored tables and so still gets an entry,
                // possibly an empty one.
                fresh.insert(id, cachedTables(id));
            }
        }
        if (generation != m_tablesGeneration) {
            qInfo().noquote() << kDiningTag + QStringLiteral("A later table load overtook this one");
            co_return;
        }
        m_sectionTables = fresh;
        emit changed();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qWarning().noquote() << kDiningTag + QStringLiteral("Table load failed: ") + QString::fromUtf8(e.what());
        loadAllTablesFromCache();
    }
}

// Loads one section into m_tables. Offline the stored tables are used and also put in the map; a
// failed request leaves the tables shown as they are and sets the error.
QCoro::Task<> DiningSectionsController::fetchTables(qint64 sectionId)
{
    QPointer<DiningSectionsController> self(this);
    if (!isOnline()) {
        m_tables = cachedTables(sectionId);
        m_sectionTables.insert(sectionId, m_tables);
        emit changed();
        co_return;
    }
    try {
        const DiningResult<TableResponse> answer = co_await diningApi().getTableList(sectionId);
        if (!self)
            co_return;
        if (answer.success && answer.data) {
            m_tables = answer.data->data;
            // Cleared directly and not through setError(), so that tables and message are
            // announced by one signal.
            m_errorMessage.clear();
            emit changed();
        } else {
            handleError(answer.message);
        }
    } catch (const std::exception& e) {
        if (self)
            handleError(QString::fromUtf8(e.what()));
    }
}

void DiningSectionsController::setSelectedSection(qint64 id, const QString& name)
{
    m_selectedSectionName = name;
    // The id starts at 1 as a mere default. The flag makes the first assignment load its tables
    // even if the first real section has id 1 as well.
    const bool fire = !m_selectionAssigned || id != m_selectedSectionId;
    m_selectionAssigned = true;
    m_selectedSectionId = id;
    emit changed();
    if (fire)
        fetchTables(id); // not waited for
}

// Does nothing as long as no AppStateController is registered.
void DiningSectionsController::setHasDiningTables(bool value)
{
    if (auto* state = ServiceRegistry::instance().find<AppStateController>())
        state->setHasDiningTables(value);
}

void DiningSectionsController::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit changed();
}

void DiningSectionsController::setError(const QString& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit changed();
}

void DiningSectionsController::writeSectionsCache(const QList<DiningSection>& sections)
{
    DatabaseService* db = diningCache();
    if (!db)
        return;
    QVariantList rows;
    for (const DiningSection& s : sections)
        rows.append(s.toJson().toVariantMap());
    if (const BoxStatus saved = db->saveDiningSections(rows); !saved)
        qWarning().noquote() << kDiningTag + QStringLiteral("Sections not cached: ") + saved.error;
}

// Fills the floor from the stored rows of the current branch. Without a store, on a read error, or
// when no row can be used, m_sections stays untouched, which lets the callers test it to see
// whether the cache helped.
void DiningSectionsController::loadSectionsFromCache()
{
    DatabaseService* db = diningCache();
    if (!db)
        return;
    const BoxResult<QVariantList> rows = db->getDiningSections(StoreInfoManager::branchId());
    if (!rows) {
        qWarning().noquote() << kDiningTag + QStringLiteral("Cached sections unreadable: ") + rows.error;
        return;
    }
    if (rows->isEmpty()) {
        qInfo().noquote() << "No cached dining sections found";
        return;
    }
    QList<DiningSection> sections;
    for (const QVariant& row : *rows) {
        QString error;
        // A row that cannot be parsed is skipped with a warning, and the rest still load.
        if (const auto s = DiningSection::fromJson(QJsonObject::fromVariantMap(row.toMap()), &error))
            sections.append(*s);
        else
            qWarning().noquote() << kDiningTag + QStringLiteral("Cached section skipped: ") + error;
    }
    if (sections.isEmpty())
        return;
    std::stable_sort(sections.begin(), sections.end(),
        [](const DiningSection& a, const DiningSection& b) { return a.order < b.order; });
    m_sections = sections;
    setHasDiningTables(true);
    emit changed();
    // The tables come before the selection. If the section selected already stays the same,
    // setSelectedSection() fetches nothing and m_tables must have been set here.
    loadAllTablesFromCache();
    setSelectedSection(sections.first().id, sections.first().name);
}

void DiningSectionsController::loadAllTablesFromCache()
{
    QMap<qint64, QList<TableModel>> cached;
    for (const DiningSection& s : std::as_const(m_sections))
        cached.insert(s.id, cachedTables(s.id));
    m_sectionTables = cached;
    if (m_sectionTables.contains(m_selectedSectionId))
        m_tables = m_sectionTables.value(m_selectedSectionId);
    emit changed();
}

// A missing store, a read error and a section without rows all give an empty list.
QList<TableModel> DiningSectionsController::cachedTables(qint64 sectionId)
{
    DatabaseService* db = diningCache();
    if (!db)
        return {};
    const BoxResult<QVariantList> rows = db->getDiningTables(sectionId);
    if (!rows) {
        qWarning().noquote() << kDiningTag + QStringLiteral("Cached tables unreadable: ") + rows.error;
        return {};
    }
    QList<TableModel> tables;
    for (const QVariant& row : *rows) {
        QString error;
        if (const auto t = TableModel::fromJson(QJsonObject::fromVariantMap(row.toMap()), &error))
            tables.append(*t);
        else
            qWarning().noquote() << kDiningTag + QStringLiteral("Cached table skipped: ") + error;
    }
    return tables;
}

// A failed write is logged and no more, as the tables in memory do not depend on it.
void DiningSectionsController::writeTablesCache(qint64 sectionId, const QList<TableModel>& tables)
{
    DatabaseService* db = diningCache();
    if (!db)
        return;
    QVariantList rows;
    for (const TableModel& t : tables)
        rows.append(t.toJson().toVariantMap());
    if (const BoxStatus saved = db->saveDiningTables(sectionId, rows); !saved)
        qWarning().noquote() << kDiningTag + QStringLiteral("Tables not cached: ") + saved.error;
}

QVariantList DiningSectionsController::diningSectionsForQml() const
{
    QVariantList out;
    for (const DiningSection& s : m_sections)
        out.append(s.toJson().toVariantMap());
    return out;
}

QVariantList DiningSectionsController::tablesForQml() const
{
    return diningTablesForQml(m_tables);
}

QVariantMap DiningSectionsController::sectionTablesForQml() const
{
    QVariantMap out;
    // QVariantMap needs text keys, so QML finds section 12 under "12".
    for (auto it = m_sectionTables.cbegin(); it != m_sectionTables.cend(); ++it)
        out.insert(QString::number(it.key()), diningTablesForQml(it.value()));
    return out;
}
