#include "ServiceSelectionController.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QJsonDocument>
#include <QtTest>

// The order type follows the enabled order types.
class TestServiceSelection : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;

private slots:
    void init() { terminal = std::make_unique<SignedOutTerminal>(); }
    void cleanup() { terminal.reset(); }

    void refreshEnabledOrderTypes_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QByteArray>("orderTypes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("still enabled")
            << "DELIVERY" << QByteArray(R"({"delivery":true,"takeaway":true})") << "DELIVERY";
        QTest::newRow("to takeaway")
            << "DINE_IN" << QByteArray(R"({"delivery":true,"takeaway":true})") << "TAKEAWAY";
        QTest::newRow("to the first")
            << "TAKEAWAY" << QByteArray(R"({"dine_in":true,"delivery":false})") << "DINE_IN";
        QTest::newRow("none enabled keeps it")
            << "DINE_IN" << QByteArray(R"({"delivery":false})") << "DINE_IN";
    }
    void refreshEnabledOrderTypes()
    {
        QFETCH(QString, current);
        QFETCH(QByteArray, orderTypes);
        QFETCH(QString, expected);
        StoreInfoManager::saveStoreInfo(QJsonObject {
            { "branchId", 1 }, { "orderTypes", QJsonDocument::fromJson(orderTypes).object() } });
        ServiceSelectionController selection;
        selection.setOrderType(current);
        QSignalSpy changed(&selection, &ServiceSelectionController::changed);
        selection.refreshEnabledOrderTypes();
        QCOMPARE(selection.orderType(), expected);
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestServiceSelection)
#include "tst_service_selection.moc"
