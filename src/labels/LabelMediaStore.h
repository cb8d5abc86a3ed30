#pragma once

#include "LabelMedia.h"

#include <QCoro/QCoroTask>

namespace labelprint {

// The label stock on the roll.
class LabelMediaStore {
public:
    LabelMediaStore() = delete;

    static inline const QString key = QStringLiteral("label_media_type");

    // Gap stock when absent or unknown; the id must match exactly.
    static QCoro::Task<LabelMedia> load();
    static QCoro::Task<bool> save(LabelMedia media);
};

} // namespace labelprint
