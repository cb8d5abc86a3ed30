// PIN login to the first screen asked for, against the fake back office,
// with the branch record answered at once, after 1 s, after 3 s or never,
// on a terminal that holds branch POS settings and on a fresh one.
#include "LoginFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kRuns = 5;
const QString kPin = QStringLiteral("482915");

// One login; the milliseconds until its first screen was asked for.
double loginToFirstScreen(bool stored, int answerMs)
{
    QJsonObject extra;
    if (stored)
        extra.insert("posSettings", QJsonObject { { "till_management_enabled", true } });
    LoginFixture f(true, extra);
    Clock::setInstance(nullptr); // the system clock: the bench times real waits
    FakeResponse record = FakeResponse::envelope(QJsonObject { { "id", 3 },
        { "pos_settings", QJsonObject { { "till_management_enabled", true } } } });
    if (answerMs < 0)
        record.neverAnswer = true;
    else
        record.delayMs = answerMs;
    f.fake->on("GET", "/admin/setting/branch/show/3", record);
    f.fake->on("POST", "/auth/pin-login",
        FakeResponse::json(LoginFixture::loginAnswer(41, "tok-1", { "dashboard" })));
    QElapsedTimer timer;
    double ms = -1;
    QObject::connect(f.auth, &AuthController::navigationRequested,
        [&] { ms = ms < 0 ? timer.nsecsElapsed() / 1e6 : ms; });
    timer.start();
    auto login = f.login->login(QStringLiteral("asha.rao@outlet.test"), kPin);
    while (ms < 0 && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    f.offline = true; // the refresh still running is left behind, not waited for
    return ms;
}

double median(bool stored, int answerMs)
{
    QList<double> ms;
    for (int i = 0; i < kRuns; ++i)
        ms << loginToFirstScreen(stored, answerMs);
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}
}

int main(int argc, char** argv)
{
    qputenv("QT_LOGGING_RULES", "*.info=false;*.debug=false;*.warning=false");
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "| Branch answer | stored settings | fresh terminal |\n|---|---|---|\n";
    for (const auto& [label, answerMs] : { std::pair { "at once", 0 }, std::pair { "after 1 s", 1000 },
             std::pair { "after 3 s", 3000 }, std::pair { "never", -1 } }) {
        out << "| " << label << " | " << QString::number(median(true, answerMs), 'f', 0) << " ms | "
            << QString::number(median(false, answerMs), 'f', 0) << " ms |\n";
        out.flush();
    }
    return 0;
}
