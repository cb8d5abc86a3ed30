// Console lines per minute of the whole terminal against the demo outlet:
// a selling screen left alone for a minute, then cash sales of one espresso
// in a row for a minute. Prints both figures and, for each phase, the lines
// that came most often, so a chatty line shows at once. Real time: it takes
// a little over two minutes.
//
// build/ci/bench/bench_console_lines [seconds per phase, 60 by default]

#include "TerminalHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void countLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    g_lines.append(message);
    if (g_previous)
        g_previous(type, context, message);
}

// The line with its numbers blanked, so one line repeated with a new count
// is counted as one.
QString shape(const QString& line)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    return QString(line).replace(digits, QStringLiteral("#")).left(140);
}

void report(const char* phase, const QStringList& lines, double seconds)
{
    std::printf("%s: %lld lines in %.0f s, %.1f lines per minute\n", phase, qint64(lines.size()), seconds,
        lines.size() * 60.0 / seconds);
    QHash<QString, int> counts;
    for (const QString& line : lines)
        ++counts[shape(line)];
    QList<QPair<int, QString>> ranked;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ranked.append({ it.value(), it.key() });
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (qsizetype i = 0; i < std::min<qsizetype>(ranked.size(), 8); ++i)
        std::printf("  %5d  %s\n", ranked[i].first, qPrintable(ranked[i].second));
}

// A cash bill clears the cart: the sale has gone through.
bool sellOneEspresso(TerminalHarness& t)
{
    return t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso"))
        && t.click(QStringLiteral("paymentCard_cash")) && t.click(QStringLiteral("billButton"))
        && t.waitFor([&] { return t.objectNames(QStringLiteral("cartLine_")).isEmpty(); },
            QStringLiteral("the cart cleared by the sale"));
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 60.0;
    g_previous = qInstallMessageHandler(countLine);

    TerminalHarness t;
    if (!t.startSelling()) {
        std::fprintf(stderr, "could not reach the selling screen: %s\n", qPrintable(t.failure()));
        return 1;
    }
    // What start-up printed is not the idle screen's.
    QTest::qWait(2000);
    g_lines.clear();
    QTest::qWait(int(seconds * 1000));
    const QStringList idle = g_lines;
    report("idle selling screen", idle, seconds);

    g_lines.clear();
    QElapsedTimer timer;
    timer.start();
    int sales = 0;
    bool stopped = false;
    qsizetype linesAtLastSale = 0;
    qint64 msAtLastSale = 0;
    while (timer.elapsed() < seconds * 1000) {
        if (!sellOneEspresso(t)) {
            std::fprintf(stderr, "the sale stopped: %s\n", qPrintable(t.failure()));
            stopped = true;
            break;
        }
        ++sales;
        linesAtLastSale = g_lines.size();
        msAtLastSale = timer.elapsed();
    }
    // A stopped run still shows what the sales before it said, up to the
    // last one that went through.
    const QStringList selling = stopped ? g_lines.mid(0, linesAtLastSale) : g_lines;
    const double sellingSeconds = (stopped ? msAtLastSale : timer.elapsed()) / 1000.0;

    qInstallMessageHandler(g_previous);
    const QString phase = QStringLiteral("sales (%1 cash sales%2)")
                              .arg(sales)
                              .arg(stopped ? QStringLiteral(", then stopped") : QString());
    report(qPrintable(phase), selling, std::max(sellingSeconds, 0.001));
    std::printf("lines per sale: %.1f\n", sales ? double(selling.size()) / sales : 0.0);
    return stopped ? 1 : 0;
}
