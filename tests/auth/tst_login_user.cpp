#include "LoginUser.h"

#include <QJsonArray>
#include <QtTest>

// The staff record, its permissions and the role table.
class TestLoginUser : public QObject {
    Q_OBJECT

    static QJsonObject permission(const char* name, const QJsonValue& access)
    {
        return { { "id", 1 }, { "title", "T" }, { "name", name }, { "access", access } };
    }

private slots:
    void roles_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("role");
        QTest::newRow("role id 5") << QJsonObject { { "role_id", 5 } } << "Branch Manager";
        QTest::newRow("role id 2 has no entry") << QJsonObject { { "role_id", 2 } } << "User";
        QTest::newRow("role text wins")
            << QJsonObject { { "role_id", 4 }, { "role", "Kitchen" } } << "Kitchen";
        QTest::newRow("no role at all") << QJsonObject {} << "User";
    }
    void roles()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, role);
        QCOMPARE(LoginUser::fromJson(json)->role, role);
    }

    void readsTheRecord()
    {
        const auto u = LoginUser::fromJson(
            QJsonObject { { "id", 12 }, { "email", "asha.k@outlet.in" }, { "phone", "98450" },
                { "balance", 12.5 }, { "branch_id", 3 }, { "image", "https://cdn/x.png" } });
        QVERIFY(u);
        QCOMPARE(u->id, 12);
        QCOMPARE(u->name, QStringLiteral("Unknown User"));
        QCOMPARE(u->username, QStringLiteral("asha.k"));
        QCOMPARE(u->balance, std::optional<QString>(QStringLiteral("12.5")));
        QCOMPARE(u->branchId, std::optional<int>(3));
        QVERIFY(!u->permissions);
        const QJsonObject back = u->toJson();
        QCOMPARE(back.keys().size(), 18);
        QCOMPARE(back.value("username").toString(), QStringLiteral("asha.k"));
        QVERIFY(back.value("permission").isNull());
        QCOMPARE(LoginUser::fromJson(back)->toJson(), back);
    }

    void malformedPermissionEntryIsSkipped()
    {
        const auto u = LoginUser::fromJson(QJsonObject { { "permission",
            QJsonArray { permission("dashboard", true), "junk", QJsonObject { { "name", 5 } },
                permission("sales-report", 1) } } });
        QVERIFY(u->permissions);
        QCOMPARE(u->permissions->size(), 2);
        QVERIFY(u->hasPermission("dashboard"));
        QVERIFY(u->hasPermission("sales-report"));
    }

    void permissionObjectInsteadOfListGivesNone()
    {
        const auto u
            = LoginUser::fromJson(QJsonObject { { "permission", permission("dashboard", true) } });
        QVERIFY(!u->permissions);
        QVERIFY(!u->hasPermission("dashboard"));
    }

    void hasPermission_data()
    {
        QTest::addColumn<QJsonArray>("list");
        QTest::addColumn<bool>("granted");
        QTest::newRow("true") << QJsonArray { permission("cancel-order", true) } << true;
        QTest::newRow("number 1") << QJsonArray { permission("cancel-order", 1) } << true;
        QTest::newRow("text 1") << QJsonArray { permission("cancel-order", "1") } << false;
        QTest::newRow("false") << QJsonArray { permission("cancel-order", false) } << false;
        QTest::newRow("either of two grants") << QJsonArray { permission("cancel-order", false),
            permission("cancel-order", 1) } << true;
        QTest::newRow("other case") << QJsonArray { permission("Cancel-Order", true) } << false;
        QTest::newRow("empty list") << QJsonArray {} << false;
    }
    void hasPermission()
    {
        QFETCH(QJsonArray, list);
        QFETCH(bool, granted);
        const auto u = LoginUser::fromJson(QJsonObject { { "permission", list } });
        QCOMPARE(u->hasPermission(QStringLiteral("cancel-order")), granted);
        QCOMPARE(u->canCancelOrder(), granted);
    }

    void permissionIdIsLenient()
    {
        QCOMPARE(UserPermission::fromJson(QJsonObject { { "id", "17" } })->id, 17);
        QCOMPARE(UserPermission::fromJson(QJsonObject { { "id", "x" } })->id, 0);
        QCOMPARE(UserPermission::fromJson(QJsonObject { { "id", 2.5 } })->id, 0);
        QCOMPARE(UserPermission::fromJson(QJsonObject { { "id", 1e12 } })->id, 0);
        const QJsonObject json = UserPermission::fromJson(permission("a", 1))->toJson();
        QCOMPARE(json.value("access"), QJsonValue(true));
        QVERIFY(json.value("url").isNull());
    }

    // A record with wrong kinds still yields a user, with no rights.
    void reducedUser()
    {
        const auto u = LoginUser::fromJson(QJsonObject { { "id", "12" }, { "email", "ravi@x.in" },
            { "role_id", 3 }, { "branch_id", 2 },
            { "permission", QJsonArray { permission("dashboard", true) } } });
        QVERIFY(u);
        QCOMPARE(u->id, 0);
        QCOMPARE(u->name, QStringLiteral("ravi@x.in"));
        QCOMPARE(u->username, QStringLiteral("ravi"));
        QCOMPARE(u->role, QStringLiteral("User"));
        QCOMPARE(u->branchId, std::optional<int>(2));
        QVERIFY(!u->permissions);
        QCOMPARE(
            LoginUser::fromJson(QJsonObject { { "id", "x" } })->username, QStringLiteral("user"));
        // A number too large for an id is a wrong kind, not a wrapped id.
        const auto huge = LoginUser::fromJson(
            QJsonObject { { "id", 1e12 }, { "name", "Ravi" }, { "role_id", 3 } });
        QCOMPARE(huge->id, 0);
        QCOMPARE(huge->name, QStringLiteral("Ravi"));
        QVERIFY(!LoginUser::fromJson(QJsonObject { { "role_id", 3e10 } }));
        // Wrong kinds among the reduced keys too: nothing.
        QVERIFY(!LoginUser::fromJson(QJsonObject { { "id", "x" }, { "name", 5 } }));
    }
};

QTEST_GUILESS_MAIN(TestLoginUser)
#include "tst_login_user.moc"
