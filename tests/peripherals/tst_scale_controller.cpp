#include "ScaleController.h"

#include <QtTest>

// Stopping the scale's discovery helpers when the program ends abruptly.
class TestScaleController : public QObject {
    Q_OBJECT

private slots:
    void killsRunningHelpersAndForgetsAll()
    {
        ScaleController scale;
        QProcess running;
        running.start(QStringLiteral("sleep"), { QStringLiteral("30") });
        QVERIFY(running.waitForStarted());
        QProcess finished;
        finished.start(QStringLiteral("true"));
        QVERIFY(finished.waitForFinished());
        auto* gone = new QProcess;
        scale.trackHelperProcess(&running);
        scale.trackHelperProcess(&finished);
        scale.trackHelperProcess(gone);
        delete gone;
        QCOMPARE(scale.pendingHelperCount(), 3);

        scale.killPendingHelperProcesses();
        QCOMPARE(scale.pendingHelperCount(), 0);
        QVERIFY(running.waitForFinished(10000));
        QCOMPARE(running.exitStatus(), QProcess::CrashExit); // ended by the signal
    }
};

QTEST_GUILESS_MAIN(TestScaleController)
#include "tst_scale_controller.moc"
