/*
 * Cuts a flat label list into printable rows in one pass, comparing a row only with the job before
 * it, so the print order is kept.
 */
#include "LabelCommandJobs.h"

#include <algorithm>

namespace labelprint {

QList<LabelCommandJob> groupCommandJobs(
    const QList<LabelData>& labels, const QList<int>& sources, int columns)
{
    const int across = std::max(1, columns);
    QList<LabelCommandJob> jobs;
    for (qsizetype start = 0; start < labels.size(); start += across) {
        const qsizetype count = std::min<qsizetype>(across, labels.size() - start);
        const QList<int> from = sources.mid(start, count);
        // Sources 1, 1, 1, 1, 2 over two columns give one job of two copies and one with a single
        // label.
        if (!jobs.isEmpty() && jobs.last().sources == from) {
            ++jobs.last().copies;
            continue;
        }
        jobs.append(LabelCommandJob { 1, labels.mid(start, count), from });
    }
    return jobs;
}

} // namespace labelprint
