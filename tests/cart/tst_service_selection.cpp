/*
 * Runs the service selection's refresh against sets of order types written to the stored store
 * info, and checks which type ends up selected. Each row gives the type selected before, the
 * stored JSON and the type expected afterwards. The info is in place before the refresh reads it.
 */
#include "ServiceSelectionController.h"
#include "SignedOutTerminal.h"
#include "Preferences.h"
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
        QTest::newRow("still enabled") << "DELIVERY" << QByteArray(R"({"delivery":true})") << "DELIVERY";
        QTest::newRow("to takeaway") << "DINEIN" << QByteArray(R"({"dine_in":false})") << "TAKEAWAY";
        // dine_in is left out here rather than set to false, and the row still expects DINEIN: a
        // missing type counts as enabled.
        QTest::newRow("to the first")
            << "TAKEAWAY" << QByteArray(R"({"delivery":false,"takeaway":false})") << "DINEIN";
        QTest::newRow("none enabled offers all")
            << "DINEIN" << QByteArray(R"({"delivery":false,"takeaway":false,"dine_in":false})") << "DINEIN";
    }
    void refreshEnabledOrderTypes()
    {
        QFETCH(QString, current);
        QFETCH(QByteArray, orderTypes);
        QFETCH(QString, expected);
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 } });
        Preferences::instance().setString("store_info",
            QString::fromUtf8(QJsonDocument(QJsonObject { { "orderTypes",
                                                QJsonDocument::fromJson(orderTypes).object() } })
                                  .toJson(QJsonDocument::Compact)));
        ServiceSelectionController selection;
        selection.setOrderType(current);
        // The spy starts after setOrderType, so a signal from that call is not counted. The one
        // signal checked below is due in each row, even where DELIVERY stays DELIVERY.
        QSignalSpy changed(&selection, &ServiceSelectionController::changed);
        selection.refreshEnabledOrderTypes();
        QCOMPARE(selection.orderType(), expected);
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestServiceSelection)
#include "tst_service_selection.moc"
