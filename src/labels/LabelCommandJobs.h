#pragma once

#include "LabelData.h"

#include <QList>

namespace labelprint {

// One command job: a roll row of labels and how many times it prints.
struct LabelCommandJob {
    int copies = 1;
    QList<LabelData> labels;
    QList<int> sources; // the table row of each label
};

// Cuts the labels into roll rows of `columns` and merges a roll row that
// repeats the previous job's labels, label by label from the same table
// row, into that job as one more copy.
QList<LabelCommandJob> groupCommandJobs(
    const QList<LabelData>& labels, const QList<int>& sources, int columns);

} // namespace labelprint
