#pragma once

#include "BoxStore.h"
#include "DatabaseService.h"
#include "LogCapture.h"
#include "SecureStore.h"
#include "TestEnv.h"

#include <QHash>
#include <QtTest>

Q_DECLARE_METATYPE(BoxKey)

inline char* toString(const BoxKey& key)
{
    return QTest::toString(key.isInt() ? QString::number(key.toInt())
                                       : QLatin1Char('"') + key.text() + QLatin1Char('"'));
}

// A secure store in memory that can be told to fail.
class FakeSecureStore : public SecureStore {
public:
    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    int writes = 0;

    SecureStoreResult read(const QString& key) override
    {
        if (failReads)
            return SecureStoreResult::failure(QStringLiteral("keyring locked"));
        return { true, values.contains(key), values.value(key), {} };
    }
    SecureStoreResult write(const QString& key, const QString& value) override
    {
        ++writes;
        if (failWrites)
            return SecureStoreResult::failure(QStringLiteral("keyring read-only"));
        values.insert(key, value);
        return { true, true, value, {} };
    }
    SecureStoreResult remove(const QString& key) override
    {
        values.remove(key);
        return { true, false, {}, {} };
    }
};

// A test's own folders and secure store, and a database opened in them.
struct DbFixture {
    TestEnv env;
    FakeSecureStore secure;
    DatabaseService db;

    DbFixture()
    {
        SecureStore::setInstance(&secure);
        db.closeDatabase();
    }
    ~DbFixture()
    {
        db.closeDatabase();
        SecureStore::setInstance(nullptr);
        DatabaseService::setTenantProvider({});
    }
    // Each start-up box at once, as a start opens them, or each when it is
    // first asked for (a test that uses a few).
    enum class Boxes { All, OnFirstUse };
    bool open(Boxes boxes = Boxes::All)
    {
        const BoxStatus st = boxes == Boxes::All ? db.initialize() : db.initializeOnFirstUse();
        if (!st)
            qWarning() << st.error;
        return st.ok();
    }
    Box* box(const QString& name)
    {
        const auto r = db.box(name);
        return r ? *r : nullptr;
    }
    // Close and open again, as at the next start.
    bool restart()
    {
        db.closeDatabase();
        return open();
    }
};

