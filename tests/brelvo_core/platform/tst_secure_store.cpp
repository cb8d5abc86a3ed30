#include "Crypto.h"
#include "SecureStore.h"
#include "TestEnv.h"

#include <QtTest>

class TestSecureStore : public QObject {
    Q_OBJECT
private slots:
    void roundTripAcrossInstances()
    {
        TestEnv env;
        {
            FileSecureStore store(env.root());
            QVERIFY(store.write(QStringLiteral("secure_token"), QStringLiteral("abc.def")).ok);
            QVERIFY(store.write(QStringLiteral("other"), QStringLiteral("x")).ok);
            QVERIFY(store.remove(QStringLiteral("other")).ok);
        }
        FileSecureStore store(env.root());
        const auto token = store.read(QStringLiteral("secure_token"));
        QVERIFY(token.ok);
        QVERIFY(token.found);
        QCOMPARE(token.value, QStringLiteral("abc.def"));
        const auto missing = store.read(QStringLiteral("other"));
        QVERIFY(missing.ok);
        QVERIFY(!missing.found);
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QVERIFY(!(QFile::permissions(store.keyPath()) & others));
        QVERIFY(!(QFile::permissions(store.dataPath()) & others));
    }

    void fileHoldsNoClearText()
    {
        TestEnv env;
        FileSecureStore store(env.root());
        QVERIFY(
            store.write(QStringLiteral("secure_token"), QStringLiteral("very-secret-token")).ok);
        QFile f(store.dataPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        QVERIFY(!raw.contains("very-secret-token"));
        QVERIFY(!raw.contains("secure_token"));
    }

    // Writing the value a key already holds leaves the file alone; a new
    // value rewrites it (sealing uses a fresh nonce, so bytes tell).
    void unchangedWriteKeepsTheFile()
    {
        TestEnv env;
        FileSecureStore store(env.root());
        QVERIFY(store.write(QStringLiteral("secure_token"), QStringLiteral("abc")).ok);
        auto bytes = [&store] {
            QFile f(store.dataPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = bytes();
        QVERIFY(!before.isEmpty());
        const auto same = store.write(QStringLiteral("secure_token"), QStringLiteral("abc"));
        QVERIFY(same.ok);
        QVERIFY(same.found);
        QCOMPARE(same.value, QStringLiteral("abc"));
        QCOMPARE(bytes(), before);
        QVERIFY(store.write(QStringLiteral("secure_token"), QStringLiteral("abd")).ok);
        QVERIFY(bytes() != before);
        QCOMPARE(FileSecureStore(env.root()).read(QStringLiteral("secure_token")).value,
            QStringLiteral("abd"));
    }

    // Without its key (lost, replaced or tampered data) nothing is readable,
    // and the failure is reported so callers can fall back.
    void unreadableWithoutItsKey_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("key removed") << QStringLiteral("remove-key");
        QTest::newRow("other key") << QStringLiteral("replace-key");
        QTest::newRow("data altered") << QStringLiteral("flip-byte");
    }
    void unreadableWithoutItsKey()
    {
        QFETCH(QString, damage);
        TestEnv env;
        QString dataPath, keyPath;
        {
            FileSecureStore store(env.root());
            QVERIFY(store.write(QStringLiteral("secure_token"), QStringLiteral("abc")).ok);
            dataPath = store.dataPath();
            keyPath = store.keyPath();
        }
        if (damage == QLatin1String("remove-key")) {
            QVERIFY(QFile::remove(keyPath));
        } else if (damage == QLatin1String("replace-key")) {
            QFile k(keyPath);
            QVERIFY(k.open(QIODevice::WriteOnly));
            k.write(Crypto::randomBytes(32).toBase64());
        } else {
            QFile d(dataPath);
            QVERIFY(d.open(QIODevice::ReadWrite));
            QByteArray raw = d.readAll();
            raw[raw.size() - 3] = char(raw[raw.size() - 3] ^ 0x01);
            d.seek(0);
            d.write(raw);
        }
        FileSecureStore store(env.root());
        const auto r = store.read(QStringLiteral("secure_token"));
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // A failed read must not overwrite the data with a fresh key.
        QVERIFY(!store.write(QStringLiteral("x"), QStringLiteral("y")).ok);
        QVERIFY(QFile::exists(dataPath));
    }

    void sealRejectsWrongKeySizes()
    {
        QVERIFY(Crypto::seal(QByteArray(16, 'k'), "x").isEmpty());
        const QByteArray key = Crypto::randomBytes(32);
        const QByteArray sealed = Crypto::seal(key, QByteArray());
        QCOMPARE(Crypto::open(key, sealed).value(), QByteArray());
        QVERIFY(Crypto::seal(key, "same") != Crypto::seal(key, "same")); // fresh nonce each time
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
