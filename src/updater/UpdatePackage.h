#pragma once

#include <QByteArray>
#include <QString>

// What unpacking an update package gave: the installer, or why not.
struct UnpackResult {
    QString installerPath;
    QString error; // "Exception: …" text as the dialogs show it
    bool ok() const { return error.isEmpty(); }
};

// Unpacks a ZIP held in memory (the verified download, never a file that
// could have changed since) into a new "brelvo_extracted_<ms>" folder of
// the given folder; entries leaving that folder are refused.
namespace UpdatePackage {
UnpackResult extractAndFindInstaller(const QByteArray& zip, const QString& folder);
}
