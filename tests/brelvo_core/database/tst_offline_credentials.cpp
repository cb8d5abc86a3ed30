#include "Clock.h"
#include "DatabaseTestSupport.h"

namespace {

const QDateTime kLogin(QDate(2026, 3, 1), QTime(10, 0));

QStringList offlineCredentialsNamesOf(const QList<CachedEmployeeCredential>& list)
{
    QStringList out;
    for (const auto& c : list)
        out.append(c.name);
    return out;
}

} // namespace

class TestOfflineCredentials : public QObject {
    Q_OBJECT
private:
    ManualClock* m_clock = nullptr;

private slots:
    void init()
    {
        m_clock = new ManualClock(kLogin);
        Clock::setInstance(m_clock);
    }
    void cleanup()
    {
        Clock::setInstance(nullptr);
        delete m_clock;
    }

    // RFC 7914 section 11 gives this PBKDF2-HMAC-SHA256 vector.
    void pbkdf2MatchesThePublishedVector()
    {
        const QByteArray dk = CachedEmployeeCredential::pbkdf2Sha256("passwd", "salt", 1, 64);
        QCOMPARE(dk.toHex(),
            QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    }

    void pinHashIsPbkdf2With10000RoundsAnd32Bytes()
    {
        QByteArray salt;
        for (char i = 0; i < 16; ++i)
            salt.append(i);
        // Worked out independently (Python hashlib.pbkdf2_hmac).
        QCOMPARE(CachedEmployeeCredential::hashPin(QStringLiteral("4711"), salt),
            QStringLiteral("61ica9XO1NJa9mH4ZdZ4saCw2xRmFpflJ4lmvKgLHiY="));
    }

    void constantTimeComparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QStringLiteral("abcd") << QStringLiteral("abcd") << true;
        QTest::newRow("last differs") << QStringLiteral("abcd") << QStringLiteral("abce") << false;
        QTest::newRow("first differs") << QStringLiteral("xbcd") << QStringLiteral("abcd") << false;
        QTest::newRow("longer") << QStringLiteral("abcd") << QStringLiteral("abcde") << false;
        QTest::newRow("both empty") << QString() << QString() << true;
    }
    void constantTimeComparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QCOMPARE(CachedEmployeeCredential::constantTimeEquals(a, b), equal);
    }

    void cachedCredentialIsStoredAsSpecified()
    {
        DbFixture f;
        QVERIFY(f.open());
        const QVariantMap user { { QStringLiteral("id"), 5 },
            { QStringLiteral("name"), QStringLiteral("Asha") } };
        QVERIFY(f.db.cacheEmployeeCredential(QStringLiteral("token-1"), 2, 5,
            QStringLiteral("Asha"), QStringLiteral("1234"), QStringLiteral("Cashier"), user));
        Box* box = f.box(DatabaseService::kCredentialsBox);
        QCOMPARE(box->keys(), QList<BoxKey> { QStringLiteral("5") });
        const QVariantMap stored = box->get(QStringLiteral("5")).toMap();
        QCOMPARE(stored.keys(),
            (QStringList { "auth_token", "branch_id", "employee_id", "last_online_login_at", "name",
                "pin_hash", "role", "salt", "user_data_json" }));
        QCOMPARE(stored.value(QStringLiteral("salt")).toString().size(), 24);
        QCOMPARE(
            QByteArray::fromBase64(stored.value(QStringLiteral("salt")).toByteArray()).size(), 16);
        QCOMPARE(stored.value(QStringLiteral("pin_hash")).toString().size(), 44);
        QCOMPARE(stored.value(QStringLiteral("last_online_login_at")).toString(),
            QStringLiteral("2026-03-01T10:00:00.000"));
        QVERIFY(!stored.values().contains(QStringLiteral("1234")));
        const auto c = CachedEmployeeCredential::fromDatabase(stored);
        QVERIFY(c);
        QCOMPARE(c->userData(), user);
        QCOMPARE(c->pinHash,
            CachedEmployeeCredential::hashPin(
                QStringLiteral("1234"), QByteArray::fromBase64(c->salt.toLatin1())));
    }

    void offlineWindow_data()
    {
        QTest::addColumn<qint64>("elapsedSecs");
        QTest::addColumn<bool>("usable");
        QTest::newRow("just cached") << qint64(0) << true;
        QTest::newRow("7 days 23 hours") << qint64(7 * 86400 + 23 * 3600) << true;
        QTest::newRow("a second short of 8 days") << qint64(8 * 86400 - 1) << true;
        QTest::newRow("8 days") << qint64(8 * 86400) << false;
        QTest::newRow("an hour in the future") << qint64(-3600) << false;
    }
    void offlineWindow()
    {
        QFETCH(qint64, elapsedSecs);
        QFETCH(bool, usable);
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.cacheEmployeeCredential(
            {}, 1, 5, QStringLiteral("Asha"), QStringLiteral("1234"), {}, {}));
        m_clock->setNow(kLogin.addSecs(elapsedSecs));
        QCOMPARE(f.db.getCachedEmployeesForOfflineLogin(1)->size(), usable ? 1 : 0);
        QCOMPARE(f.db.verifyOfflinePin(5, QStringLiteral("1234"))->has_value(), usable);
    }

    void verification()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.cacheEmployeeCredential(
            {}, 1, 5, QStringLiteral("Asha"), QStringLiteral("1234"), {}, {}));
        QVERIFY(f.db.cacheEmployeeCredential(
            {}, 1, 6, QStringLiteral("Ben"), QStringLiteral("1234"), {}, {}));
        const QVariantMap a
            = f.box(DatabaseService::kCredentialsBox)->get(QStringLiteral("5")).toMap();
        const QVariantMap b
            = f.box(DatabaseService::kCredentialsBox)->get(QStringLiteral("6")).toMap();
        // New salt each time: the same PIN never gives the same hash.
        QVERIFY(a.value(QStringLiteral("pin_hash")) != b.value(QStringLiteral("pin_hash")));
        QVERIFY(f.db.verifyOfflinePin(5, QStringLiteral("1234"))->has_value());
        QVERIFY(f.db.verifyOfflinePin(6, QStringLiteral("1234"))->has_value());
        QVERIFY(!f.db.verifyOfflinePin(5, QStringLiteral("1235"))->has_value());
        QVERIFY(!f.db.verifyOfflinePin(7, QStringLiteral("1234"))->has_value());

        // A new login replaces the employee's credential.
        m_clock->advance(60000);
        QVERIFY(f.db.cacheEmployeeCredential(
            QStringLiteral("t2"), 1, 5, QStringLiteral("Asha"), QStringLiteral("9999"), {}, {}));
        const QVariantMap renewed
            = f.box(DatabaseService::kCredentialsBox)->get(QStringLiteral("5")).toMap();
        QCOMPARE(f.box(DatabaseService::kCredentialsBox)->size(), 2);
        QVERIFY(renewed.value(QStringLiteral("salt")) != a.value(QStringLiteral("salt")));
        QCOMPARE(renewed.value(QStringLiteral("last_online_login_at")).toString(),
            QStringLiteral("2026-03-01T10:01:00.000"));
        QVERIFY(!f.db.verifyOfflinePin(5, QStringLiteral("1234"))->has_value());
        QCOMPARE(
            (*f.db.verifyOfflinePin(5, QStringLiteral("9999")))->authToken, QStringLiteral("t2"));
    }

    void listingByBranchAndName()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.cacheEmployeeCredential(
            {}, 1, 1, QStringLiteral("bina"), QStringLiteral("1"), {}, {}));
        QVERIFY(f.db.cacheEmployeeCredential(
            {}, 1, 2, QStringLiteral("Zoya"), QStringLiteral("1"), {}, {}));
        QVERIFY(f.db.cacheEmployeeCredential(
            {}, 2, 3, QStringLiteral("Arun"), QStringLiteral("1"), {}, {}));
        QVERIFY(f.db.cacheEmployeeCredential(
            {}, 1, 4, QStringLiteral("Amit"), QStringLiteral("1"), {}, {}));
        QCOMPARE(offlineCredentialsNamesOf(*f.db.getCachedEmployeesForOfflineLogin(1)),
            (QStringList {
                QStringLiteral("Amit"), QStringLiteral("Zoya"), QStringLiteral("bina") }));
        QCOMPARE(offlineCredentialsNamesOf(*f.db.getCachedEmployeesForOfflineLogin(2)),
            QStringList { QStringLiteral("Arun") });
    }

    // One unreadable credential is skipped; the others still list and verify.
    void unreadableCredentialIsSkipped()
    {
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.cacheEmployeeCredential(
            {}, 1, 5, QStringLiteral("Asha"), QStringLiteral("1234"), {}, {}));
        QVERIFY(f.box(DatabaseService::kCredentialsBox)
                    ->put(QStringLiteral("6"),
                        QVariantMap { { QStringLiteral("employee_id"), 6 },
                            { QStringLiteral("name"), QStringLiteral("Ben") } }));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("Skipped unreadable entry 6 .*pin_hash")));
        QCOMPARE(offlineCredentialsNamesOf(*f.db.getCachedEmployeesForOfflineLogin(1)),
            QStringList { QStringLiteral("Asha") });
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("Skipped unreadable entry 6")));
        QVERIFY(!f.db.verifyOfflinePin(6, QStringLiteral("1234"))->has_value());
    }

    void readingDefaults()
    {
        const QVariantMap minimal { { QStringLiteral("employee_id"), 5 },
            { QStringLiteral("name"), QStringLiteral("Asha") },
            { QStringLiteral("pin_hash"), QStringLiteral("h") },
            { QStringLiteral("salt"), QStringLiteral("s") },
            { QStringLiteral("last_online_login_at"), QStringLiteral("2026-03-01T10:00:00.000") } };
        const auto c = CachedEmployeeCredential::fromDatabase(minimal);
        QVERIFY(c);
        QCOMPARE(c->role, QStringLiteral("Staff"));
        QCOMPARE(c->branchId, 0);
        QCOMPARE(c->userDataJson, QStringLiteral("{}"));
        QVERIFY(c->userData().isEmpty());
        QCOMPARE(c->authToken, QString());
        for (const QString& required :
            { QStringLiteral("employee_id"), QStringLiteral("name"), QStringLiteral("pin_hash"),
                QStringLiteral("salt"), QStringLiteral("last_online_login_at") }) {
            QVariantMap broken = minimal;
            broken.remove(required);
            QString error;
            QVERIFY2(!CachedEmployeeCredential::fromDatabase(broken, &error), qPrintable(required));
            QVERIFY(error.contains(required));
        }
    }

    // Only status 10 (deactivated) takes offline login away; any other status keeps it.
    void rosterStatusDecidesWhetherCredentialIsKept_data()
    {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("5 active") << QVariant(5) << true;
        QTest::newRow("10") << QVariant(10) << false;
        QTest::newRow("10 as a JSON number") << QVariant(10.0) << false;
        QTest::newRow("0") << QVariant(0) << true;
        QTest::newRow("7") << QVariant(7) << true;
        QTest::newRow("text 5") << QVariant(QStringLiteral("5")) << true;
        QTest::newRow("text 10") << QVariant(QStringLiteral("10")) << true;
        QTest::newRow("null") << QVariant::fromValue(nullptr) << true;
        QTest::newRow("absent") << QVariant() << true;
    }
    void rosterStatusDecidesWhetherCredentialIsKept()
    {
        QFETCH(QVariant, status);
        QFETCH(bool, kept);
        DbFixture f;
        QVERIFY(f.open());
        QVERIFY(f.db.cacheEmployeeCredential(
            {}, 1, 7, QStringLiteral("Asha"), QStringLiteral("1"), {}, {}));
        QVariantMap employee { { QStringLiteral("id"), 7 } };
        if (status.isValid())
            employee.insert(QStringLiteral("status"), status);
        QVERIFY(f.db.saveEmployees({ employee }));
        QCOMPARE(f.box(DatabaseService::kCredentialsBox)->contains(QStringLiteral("7")), kept);
        QCOMPARE(f.db.verifyOfflinePin(7, QStringLiteral("1"))->has_value(), kept);
    }

    // Staff whom the roster drops or marks inactive can no longer log in offline.
    void rosterSaveRemovesCredentialsOfInactiveStaff()
    {
        DbFixture f;
        QVERIFY(f.open());
        for (int id : { 1, 2, 3, 4 })
            QVERIFY(f.db.cacheEmployeeCredential(
                {}, 1, id, QStringLiteral("E%1").arg(id), QStringLiteral("1"), {}, {}));
        QVERIFY(f.db.saveEmployees(
            { QVariantMap { { QStringLiteral("id"), 1 }, { QStringLiteral("status"), 5 } },
                QVariantMap { { QStringLiteral("id"), 2 }, { QStringLiteral("status"), 10 } },
                QVariantMap { { QStringLiteral("id"), QStringLiteral("4") } } }));
        QCOMPARE(f.box(DatabaseService::kCredentialsBox)->keys(),
            (QList<BoxKey> { QStringLiteral("1"), QStringLiteral("4") }));
        // The roster itself keeps inactive staff.
        QCOMPARE(f.db.getCachedEmployees()->size(), 3);

        // An empty roster (most likely a bad answer) takes nobody's offline login away.
        QVERIFY(f.db.saveEmployees({}));
        QCOMPARE(f.box(DatabaseService::kCredentialsBox)->keys(),
            (QList<BoxKey> { QStringLiteral("1"), QStringLiteral("4") }));
        QVERIFY(f.db.verifyOfflinePin(4, QStringLiteral("1"))->has_value());
    }
};

QTEST_GUILESS_MAIN(TestOfflineCredentials)
#include "tst_offline_credentials.moc"
