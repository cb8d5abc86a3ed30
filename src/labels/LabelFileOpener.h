#pragma once

#include <QString>

namespace labelprint {

// Opens a file in the system's viewer; tests put a recorder in its place.
class LabelFileOpener {
public:
    virtual ~LabelFileOpener() = default;
    // False, with the reason in error, when no viewer took the file.
    virtual bool open(const QString& path, QString* error) = 0;

    // The one every caller uses (not owned); null restores the system's.
    static void setInstance(LabelFileOpener* opener);
    static LabelFileOpener& instance();
};

} // namespace labelprint
