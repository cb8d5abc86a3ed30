// The checkout crash test as a benchmark: a child sells (or, given
// "preorder" after the child, makes pre-orders) in a loop and is killed
// with SIGKILL the given number of times (default 1,000), then recovered. Prints "lost: N duplicated: M" (both must be 0) and runs per
// minute.

#include "CheckoutCrashRig.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    const QString child = QCoreApplication::arguments().size() > 2
        ? QCoreApplication::arguments().at(2)
        : QDir(QCoreApplication::applicationDirPath())
              .filePath(QStringLiteral("../tests/payment/checkout_crash_child"));
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    const quint32 seed = QRandomGenerator::system()->generate();
    std::printf("seed: %u\n", seed);
    std::fflush(stdout);

    TestEnv env;
    const bool preOrders = QCoreApplication::arguments().value(3) == QLatin1String("preorder");
    CheckoutCrashRig rig(child, env.processEnvironment(), seed,
        preOrders ? CheckoutCrashRig::Mode::PreOrder : CheckoutCrashRig::Mode::Pay);
    QElapsedTimer timer;
    timer.start();
    const CheckoutCrashRig::Result result = rig.run(runs);
    const double minutes = double(timer.elapsed()) / 60000.0;
    std::printf("lost: %d duplicated: %d\n", result.lost, result.duplicated);
    std::printf("kills: %d  paid: %d  orders at the back office: %d  recovered clean: %s\n",
        result.kills, result.paid, result.ordersAtOffice, result.clean ? "yes" : "no");
    std::printf("runs per minute: %.1f\n", minutes > 0 ? result.kills / minutes : 0.0);
    for (const QString& problem : result.problems)
        std::printf("%s\n", qPrintable(problem));
    return result.lost == 0 && result.duplicated == 0 && result.clean ? 0 : 1;
}
