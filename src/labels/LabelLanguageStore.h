#pragma once

#include "LabelLanguage.h"

#include <QCoro/QCoroTask>

namespace labelprint {

// The label printer's language and resolution.
class LabelLanguageStore {
public:
    LabelLanguageStore() = delete;

    static inline const QString languageKey = QStringLiteral("label_printer_protocol");
    static inline const QString dpiKey = QStringLiteral("label_printer_dpi");

    // ESC/POS when absent or unknown; the id is matched ignoring case and
    // underscores.
    static QCoro::Task<LabelLanguage> loadLanguage();
    static QCoro::Task<bool> saveLanguage(LabelLanguage language);
    // 203 or 300; anything else reads as 203.
    static QCoro::Task<int> loadDpi();
    // Written as given.
    static QCoro::Task<bool> saveDpi(int dpi);
};

} // namespace labelprint
