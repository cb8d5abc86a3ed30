#include "DemoUpdateFeed.h"
#include "TerminalHarness.h"

#include <QQuickItem>
#include <QtTest>

// An owner on About checks for updates, takes the newer version the demo
// back office offers, and cancels its slow download.
class TestJourneyUpdateCancel : public QObject {
    Q_OBJECT
private slots:
    void slowDownloadIsCancelled()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.openFromDrawer(QStringLiteral("Settings")));
        JOURNEY(t, t.click(QStringLiteral("settingsEntry:About")));
        JOURNEY(t, t.waitForText(QStringLiteral("About Application")));
        // The screen checks the feed as it opens; the owner's check comes
        // once that one has ended (a check while one runs is turned away).
        JOURNEY(t, t.waitFor([&] {
            const QQuickItem* button = t.find(QStringLiteral("aboutMainButton"));
            return button && button->isEnabled();
        },
                       QStringLiteral("the screen's own check to end")));

        // The installer arrives a byte every few seconds.
        FakeResponse installer;
        installer.body = QByteArray(4096, 'x');
        installer.contentType = "application/octet-stream";
        installer.chunkBytes = 1;
        installer.chunkEveryMs = 4000;
        const QString version = QStringLiteral("99.0.0");
        DemoUpdateFeed::offer(t.backOffice(), version, installer);
        JOURNEY(t, t.click(QStringLiteral("aboutRefresh")));
        // The terminal's own check waits for the journey's clock: only the
        // owner's asks here.
        JOURNEY(t, t.waitForText(QStringLiteral("⬇  Upgrade to v") + version));
        JOURNEY(t, t.click(QStringLiteral("aboutMainButton")));
        JOURNEY(t, t.waitForText(QStringLiteral("Update Available")));
        JOURNEY(t, t.click(QStringLiteral("updatePrimary")));
        JOURNEY(t, t.waitForText(QStringLiteral("Downloading Update")));
        JOURNEY(t, t.waitFor([&] { return !t.backOffice().requestsTo(DemoUpdateFeed::installerPath(version)).isEmpty(); },
                       QStringLiteral("the download to start")));
        t.grab(QStringLiteral("update-download"));
        JOURNEY(t, t.click(QStringLiteral("updateCancelDownload")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("updateDialog")); }, QStringLiteral("the dialog to go")));
        QVERIFY(!t.showsText(QStringLiteral("Install Update")));
        QVERIFY(!t.showsText(QStringLiteral("Update Failed")));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyUpdateCancel)
#include "tst_journey_update_cancel.moc"
