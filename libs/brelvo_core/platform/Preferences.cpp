/*
 * Keeps a map of JSON values in memory and writes the whole map to one file after a change. A
 * setter goes through put, which reports whether the member's text differs; only then is the file
 * text put together and written, either at once by save or by a job on a shared single thread.
 * Both ways take a rising turn number and write under the same mutex, so an older text can't
 * replace a newer one. The changed signal follows on the calling thread. The map itself is touched
 * by the calling thread alone, as a job carries its own finished text.
 */
#include "Preferences.h"

#include "AppPaths.h"
#include "OrderedJson.h"
#include "VariantRead.h"
#include "WorkerPriority.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThreadPool>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
// A static inside a function is made at first use, so the slot exists whenever another static asks
// for it. It starts empty and openShared fills it.
std::unique_ptr<Preferences>& sharedPrefs()
{
    static std::unique_ptr<Preferences> p;
    return p;
}
std::unique_ptr<Preferences>& sharedKv()
{
    static std::unique_ptr<Preferences> p;
    return p;
}
// One thread for every store's background writes, in the order asked.
QThreadPool& writerThread()
{
    // The pool is made once and not deleted, so no static destructor waits for it at exit. A
    // single thread runs the jobs one after another.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

// The store is made and its file read only while the slot is empty; after resetShared the next
// call reads the file afresh.
Preferences& openShared(std::unique_ptr<Preferences>& slot, const QString& name)
{
    if (!slot) {
        slot = std::make_unique<Preferences>(QDir(AppPaths::supportDir()).filePath(name));
        slot->load();
    }
    return *slot;
}
}

// The file's writes in order: each text carries the turn it was made in,
// and a text older than the file's is not written (a later write, made at
// once, already holds it).
struct Preferences::Writes {
    std::mutex mutex;
    std::condition_variable idle;
    quint64 made = 0; // the GUI thread's turns
    quint64 written = 0;
    int pending = 0;

    // Under the lock: nothing else writes the file meanwhile.
    bool write(const QString& path, const QByteArray& text, quint64 turn, QString* error)
    {
        // If a background job holds turn 5 and save then writes turn 6, the job finds 6 in written
        // and reports success without touching the file, since text 6 was made from the later map.
        if (turn <= written)
            return true;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            *error = file.errorString();
            return false;
        }
        // The result needn't be checked here: QSaveFile remembers a failed write and commit then
        // returns false, leaving the old file in place.
        file.write(text);
        if (!file.commit()) {
            *error = file.errorString();
            return false;
        }
        // Advances only after a commit, so a failed write doesn't make a text still waiting count
        // as outdated.
        written = turn;
        return true;
    }
};

Preferences::Preferences(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_path(filePath)
    , m_writesState(std::make_shared<Writes>())
{
}

Preferences::~Preferences()
{
    // Background jobs use this object to post their outcome, so it must outlive the last of them.
    waitForWrites();
}

void Preferences::waitForWrites() const
{
    std::unique_lock lock(m_writesState->mutex);
    // The wait gives up the mutex while it sleeps; the jobs need it to write and to count
    // themselves off.
    m_writesState->idle.wait(lock, [this] { return m_writesState->pending == 0; });
}

Preferences& Preferences::instance()
{
    return openShared(sharedPrefs(), preferencesFileName());
}

Preferences& Preferences::keyValueStore()
{
    return openShared(sharedKv(), keyValueFileName());
}

void Preferences::resetShared()
{
    sharedPrefs().reset();
    sharedKv().reset();
}

// Replaces the whole map without emitting changed. A missing file or one with only white space is
// an empty store and counts as success.
bool Preferences::load(QString* error)
{
    // A write still under way would otherwise land after the read, and memory would hold the older
    // state.
    waitForWrites();
    m_data.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError
                ? parseError.errorString()
                : QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonObject stored = doc.object();
    // The member text is left empty and made when put or fileText first needs it.
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        m_data.insert(it.key(), Entry { it.value(), {} });
    return true;
}

QJsonValue Preferences::value(const QString& key) const
{
    const auto it = m_data.constFind(key);
    return it == m_data.cend() ? QJsonValue(QJsonValue::Undefined) : it->value;
}

QString Preferences::getString(const QString& key, const QString& fallback) const
{
    const QJsonValue v = value(key);
    if (v.isString())
        return v.toString();
    // 17 significant digits are enough to read the same double back, at the price of a longer
    // text: 12 gives "12", but 0.1 gives "0.10000000000000001".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return fallback;
}

qint64 Preferences::getInt(const QString& key, qint64 fallback) const
{
    const QJsonValue v = value(key);
    // Beyond the qint64 range a number falls back, as such a text does.
    if (v.isDouble())
        return VariantRead::wholePart(v.toDouble()).value_or(fallback);
    if (v.isString()) {
        bool ok = false;
        // Only a whole number is accepted as text: " 42 " gives 42, while "4.5" gives the
        // fallback.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

double Preferences::getDouble(const QString& key, double fallback) const
{
    const QJsonValue v = value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double n = v.toString().trimmed().toDouble(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

bool Preferences::getBool(const QString& key, bool fallback) const
{
    const QJsonValue v = value(key);
    // No conversion here, unlike the other getters: the text "true" or the number 1 gives the
    // fallback.
    return v.isBool() ? v.toBool() : fallback;
}

QJsonObject Preferences::getObject(const QString& key) const
{
    // A missing key or a value of another type gives an empty object.
    return value(key).toObject();
}

namespace {
QByteArray memberText(const QString& key, const QJsonValue& value)
{
    QByteArray member;
    OrderedJson::appendMember(member, key, value);
    return member;
}
}

bool Preferences::put(const QString& key, const QJsonValue& value)
{
    // Setting undefined removes the key, and counts as a change only if the key was there.
    if (value.isUndefined())
        return m_data.remove(key) > 0;
    QByteArray member = memberText(key, value);
    const auto known = m_data.find(key);
    if (known != m_data.end()) {
        if (known->member.isEmpty())
            known->member = memberText(key, known->value);
        // Compares the texts as the file would hold them. A value just loaded has no text yet, so
        // it is made above first; an empty one would make every first set look like a change.
        if (known->member == member)
            return false;
    }
    m_data.insert(key, Entry { value, std::move(member) });
    return true;
}

bool Preferences::setValue(const QString& key, const QJsonValue& value)
{
    if (!put(key, value))
        return true;
    // Saved before the signal, so a listener finds the new value in memory and the write already
    // tried. The signal goes out even when the write failed, because the value stays in memory.
    const bool ok = save();
    emit changed(key);
    return ok;
}

bool Preferences::setValues(const QJsonObject& values)
{
    return update(values, {});
}

bool Preferences::update(const QJsonObject& values, const QStringList& removals)
{
    Values list;
    list.reserve(values.size());
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        list.append({ it.key(), it.value() });
    return update(list, removals);
}

// All changes go into the map before the one save, and the signals come last, so a listener to the
// first key already sees the others.
bool Preferences::update(const Values& values, const QStringList& removals)
{
    QStringList changedKeys;
    QStringList setKeys;
    for (const auto& [key, value] : values) {
        setKeys << key;
        if (put(key, value))
            changedKeys << key;
    }
    for (const QString& key : removals) {
        // A key that is both set and removed stays set: with a = 1 in the values and a, b as
        // removals, a is stored and only b goes.
        if (!setKeys.contains(key) && m_data.remove(key) > 0)
            changedKeys << key;
    }
    if (changedKeys.isEmpty())
        return true;
    const bool ok = save();
    for (const QString& key : std::as_const(changedKeys))
        emit changed(key);
    return ok;
}

bool Preferences::remove(const QString& key)
{
    if (m_data.remove(key) == 0)
        return true;
    const bool ok = save();
    emit changed(key);
    return ok;
}

bool Preferences::clear()
{
    // The names are taken before the map is emptied, as the signals below need them.
    const QStringList removed = m_data.keys();
    m_data.clear();
    const bool ok = save();
    for (const QString& key : removed)
        emit changed(key);
    return ok;
}

QByteArray Preferences::fileText()
{
    // The same bytes as Qt's compact writer gives for the whole map, in its
    // key order, from the members kept since their last change.
    QByteArray text;
    // Two braces and one byte for each member; that is one more than the commas need unless the
    // map is empty.
    qsizetype size = 2 + m_data.size();
    for (auto it = m_data.begin(); it != m_data.end(); ++it) {
        if (it->member.isEmpty())
            it->member = memberText(it.key(), it->value);
        size += it->member.size();
    }
    text.reserve(size);
    text += '{';
    for (auto it = m_data.cbegin(); it != m_data.cend(); ++it) {
        if (it != m_data.cbegin())
            text += ',';
        text += it->member;
    }
    text += '}';
    return text;
}

bool Preferences::save()
{
    // Counts every attempt, including one that fails.
    ++m_writes;
    const QByteArray text = fileText();
    QString error;
    // May wait for a background write in progress. The turn is drawn under this lock, after the
    // text was made from the current map.
    std::lock_guard lock(m_writesState->mutex);
    if (!m_writesState->write(m_path, text, ++m_writesState->made, &error)) {
        m_lastError = error;
        return false;
    }
    m_lastError.clear();
    return true;
}

void Preferences::setValueInBackground(
    const QString& key, const QJsonValue& value, std::function<void(bool)> done)
{
    // Nothing to write, so done is called right here, before this function returns.
    if (!put(key, value)) {
        if (done)
            done(true);
        return;
    }
    ++m_writes;
    quint64 turn = 0;
    {
        std::lock_guard lock(m_writesState->mutex);
        turn = ++m_writesState->made;
        // Counted before the job is handed over, so a waitForWrites called right afterwards
        // already waits for it.
        ++m_writesState->pending;
    }
    // The text is made now, on the calling thread; later changes to the map don't reach this job.
    // The job shares ownership of the write state, whose mutex it still needs after the count
    // reaches zero and the store may be gone.
    std::function<void()> job = [this, state = m_writesState, path = m_path, text = fileText(),
                                    turn, done = std::move(done)]() mutable {
        QString error;
        bool ok = false;
        {
            std::lock_guard lock(state->mutex);
            ok = state->write(path, text, turn, &error);
        }
        // Posted before the store may go: its destructor waits for this job.
        QMetaObject::invokeMethod(this, [this, ok, error, done = std::move(done)] {
            // Runs on the store's own thread, so m_lastError needs no lock.
            m_lastError = ok ? QString() : error;
            if (done)
                done(ok);
        });
        // Must be the job's last step: once pending is zero a waiting destructor goes on, and the
        // store can't be used any more.
        std::lock_guard lock(state->mutex);
        --state->pending;
        state->idle.notify_all();
    };
    if (m_runner)
        m_runner(std::move(job));
    else
        writerThread().start(WorkerPriority::lowered(std::move(job)));
    // Emitted without waiting for the file: the value is already in memory, its fate on disk is
    // told through done.
    emit changed(key);
}
