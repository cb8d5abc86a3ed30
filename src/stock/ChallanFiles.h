#pragma once

#include <QString>

#include <functional>
#include <optional>

// Where delivery challan PDFs are saved and how they are opened.
namespace ChallanFiles {

// Opens a saved PDF with the system viewer: true when it opened, otherwise
// false with the viewer's message.
using PdfOpener = std::function<bool(const QString& path, QString* message)>;
PdfOpener systemViewer();

// The back office names the file: only letters, digits, ".", "-" and "_"
// are kept, anything else becomes "_", so no name can leave the folder.
QString safeFileName(const QString& name);

// An empty file of that (made safe) name in the first writable of the
// application-support, documents and temporary folders; throws
// std::runtime_error "No writable directory found to save the PDF." when
// none takes it.
QString _resolveWritableFile(const QString& fileName);

// Saves the bytes under the name and opens them: none when the viewer
// opened the file, else the viewer's message (the file stays). Throws
// std::runtime_error when the file cannot be written.
std::optional<QString> saveAndOpen(
    const QString& fileName, const QByteArray& bytes, const PdfOpener& opener);
}
