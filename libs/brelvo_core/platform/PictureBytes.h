#pragma once

#include <QByteArray>
#include <QString>

// A look at picture bytes from outside before an image reader gets them.
// The PNG decoder allocates a chunk's declared length before it finds the
// file shorter (a 184-byte file reserved 1.8 GB), and that also for a PNG
// inside an icon; the PDF reader renders a page of any size it declares.
namespace PictureBytes {
// Why the bytes are not to be decoded, empty when they may be: a PNG chunk
// (also one in an icon's entry) that declares more than the bytes hold, an
// icon entry past the end, a PDF document.
QString refusal(const QByteArray& bytes);
}
