// Process start to the staff login with 20,000 products already on the
// device: the terminal is started as a child against the fake back office
// (seeded with the demo outlet) and timed until the splash screen hands over
// to "/login" (its "App Initialization Completed Successfully" line).
// Run with BRELVO_BINARY_DIR set to the build folder.
#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "DemoSeed.h"
#include "FakeBackOffice.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

namespace {
void seedCatalogue(int count)
{
    DatabaseService db;
    db.initialize();
    Box::EntryList rows;
    for (int id = 1; id <= count; ++id) {
        StoredProduct p;
        p.id = id;
        p.categoryId = id % 40 + 1;
        p.name = QStringLiteral("Product %1").arg(id);
        p.basePrice = 100 + id % 300;
        p.isAvailable = true;
        p.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
        rows.append({ id, p.toDatabase() });
    }
    (*db.box(QStringLiteral("products")))->replaceAll(rows);
    QList<StoredCategory> categories;
    for (int id = 1; id <= 40; ++id) {
        StoredCategory c;
        c.id = id;
        c.name = QStringLiteral("Category %1").arg(id);
        c.isActive = true;
        categories << c;
    }
    CatalogueStore(&db).saveCategories(categories);
    db.closeDatabase();
}

qint64 startOnce(const TestEnv& env, const QString& program, const QString& envFile)
{
    QProcess terminal;
    QStringList environment = env.processEnvironment();
    environment << QStringLiteral("BRELVO_ENV_FILE=") + envFile
                << QStringLiteral("QT_QPA_PLATFORM=offscreen");
    terminal.setEnvironment(environment);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    qint64 ms = -1;
    QElapsedTimer timer;
    timer.start();
    // The fake back office answers on this thread while we wait, at once:
    // the loop sleeps until a request or the terminal's output comes (a
    // loop polling every few ms held each of the start's requests that long).
    QEventLoop waiting;
    QObject::connect(&terminal, &QProcess::readyRead, &waiting, [&] {
        output += terminal.readAll();
        if (ms < 0 && output.contains("App Initialization Completed Successfully")) {
            ms = timer.elapsed();
            waiting.quit();
        }
    });
    QTimer::singleShot(60000, &waiting, &QEventLoop::quit);
    terminal.start(program);
    waiting.exec();
    terminal.kill();
    terminal.waitForFinished(5000);
    // BENCH_LOG=<folder>: each start's console, with the start-up's
    // milestones (their times since the boot), to see where a start's time goes.
    static int started = 0;
    ++started;
    if (const QString folder = qEnvironmentVariable("BENCH_LOG"); !folder.isEmpty()) {
        QFile log(QStringLiteral("%1/start-%2.log").arg(folder).arg(started));
        if (log.open(QIODevice::WriteOnly))
            log.write(output);
    }
    return ms;
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString program = TestEnv::builtProgram(QStringLiteral("brelvopos"));
    if (program.isEmpty()) {
        QTextStream(stderr) << "brelvopos not found: set BRELVO_BINARY_DIR\n";
        return 1;
    }
    TestEnv env;
    FakeBackOffice backOffice;
    backOffice.listen();
    DemoSeed::seed(backOffice);
    const QString envFile = env.root() + QStringLiteral("/bench.env");
    QFile file(envFile);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("API_BASE_URL=%1\nBRANCH_ID=1\nMQTT_BROKER_HOST=127.0.0.1\n")
                   .arg(backOffice.apiBase())
                   .toUtf8());
    file.close();
    // A first start makes the support folder, its keys and the boxes.
    startOnce(env, program, envFile);
    seedCatalogue(20000);
    QTextStream out(stdout);
    for (int run = 1; run <= 3; ++run)
        out << "start to /login with 20,000 stored products, run " << run << ": "
            << startOnce(env, program, envFile) << " ms\n";
    return 0;
}
