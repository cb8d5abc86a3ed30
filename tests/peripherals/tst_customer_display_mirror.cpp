#include "CustomerDisplayRig.h"

#include "DisplayScreens.h"
#include "SecondScreenSink.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <QWebSocket>

// The service end to end: its cart mirror starts the built program as the
// customer's window on the second of two monitors, and its end closes it.
namespace {
class MirrorTwoScreens : public DisplayScreens {
public:
    int count() const override { return 2; }
};
} // namespace

class TestCustomerDisplayMirror : public QObject {
    Q_OBJECT

private slots:
    void aCartChangeStartsTheWindowAndTheEndClosesIt()
    {
        CustomerDisplayRig rig;
        MirrorTwoScreens screens;
        QPointer<SecondScreenSink> sink;
        CustomerDisplayOutputs outputs;
        outputs.secondScreen = [&](CustomerDisplayOutputs::PhoneCallback onPhone, QObject* parent) {
            sink = new SecondScreenSink(std::move(onPhone), parent, &screens);
            sink->setExecutable(TestEnv::builtProgram(QStringLiteral("brelvopos")));
            return sink.data();
        };
        auto* service = new CustomerDisplayService(std::move(outputs));
        ServiceRegistry::instance().remove<CustomerDisplayService>();
        ServiceRegistry::instance().put(service);

        service->startCartMirror();
        rig.tick(3);
        QVERIFY(!sink || !sink->displayRunning()); // an empty cart starts nothing
        rig.addLine();
        rig.tick();
        QVERIFY(sink);
        QVERIFY(sink->displayRunning());
        QTRY_VERIFY_WITH_TIMEOUT(sink->displayConnected(), 60000);

        QSignalSpy ended(sink.data(), &SecondScreenSink::displayFinished);
        service->onClose();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 60000);
        QCOMPARE(ended.first().at(0).toInt(), 0);
        QCOMPARE(ended.first().at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
        QVERIFY(!service->mirrorRunning());
        // The cart's show still waits out its display check: let it end.
        rig.clock.advance(SecondScreenSink::connectWaitMs);
    }
};

QTEST_MAIN(TestCustomerDisplayMirror)
#include "tst_customer_display_mirror.moc"
