#include "AppointmentModel.h"
#include "BookingLayout.h"
#include "MedianMs.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTextStream>

// The calendar's placement of 200 bookings a day over four days: sorting,
// overlap groups, columns and each block's rectangle.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<QList<AppointmentModel>> days;
    for (int d = 0; d < 4; ++d) {
        QList<AppointmentModel> day;
        for (int i = 0; i < 200; ++i) {
            // Starts every few minutes from 07:00, lasting 30 to 90 minutes,
            // so groups of several columns form.
            const int start = 7 * 60 + (i * 53 + d * 7) % (15 * 60);
            const int end = start + 30 + (i % 3) * 30;
            const auto time = [](int m) { return QStringLiteral("%1:%2").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0')); };
            day << *AppointmentModel::fromJson(
                { { "id", d * 1000 + i }, { "reserved_time", time(start) }, { "end_time", time(end) } });
        }
        days << day;
    }
    int placed = 0;
    const double ms = medianMs(31, [&] {
        placed = 0;
        for (int d = 0; d < 4; ++d)
            for (const BookingLayout::Placed& p : BookingLayout::layout(days[d]))
                if (BookingLayout::blockRect(days[d][p.index], p, d, 300))
                    ++placed;
    });
    QTextStream(stdout) << "layout of 4 days x 200 bookings (" << placed << " drawn): median "
                        << QString::number(ms, 'f', 3) << " ms\n";
    return 0;
}
