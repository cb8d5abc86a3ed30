#pragma once

#include <QByteArray>
#include <QtGlobal>

// Small picture files that make a decoder reserve far more than they hold,
// for the tests of every reader of outside pictures.
namespace HostilePictures {
// A 2 by 2 PNG as a decoder reads it whole; the same as a JPEG.
QByteArray png();
QByteArray jpeg();
// The PNG's chunks with one more before its pixels that declares `declared`
// bytes but holds only `data` (a logo file of 184 bytes whose text chunk
// declared 1,852,798,053 made the decoder reserve that much).
QByteArray pngDeclaring(quint32 declared, const QByteArray& data = "SourceUrl");
// The picture as the one entry of an icon file.
QByteArray inIcon(const QByteArray& picture);
// A PDF document of one empty page of the size in points (14400 at most).
QByteArray pdfPage(int width, int height);
}

// More than a reader of ours takes for one of these files, far less than
// they ask for.
constexpr qint64 hostileReservationLimit = 256 * 1024 * 1024;

// How much the process's peak address space (VmPeak) grew while the call
// ran: a reservation shows even when it is never touched. -1 where the
// system does not tell. The peak only grows, so a reservation smaller than
// an earlier peak's lead over the present size hides.
template <typename Call> qint64 addressSpacePeakGrowth(Call call);

qint64 addressSpacePeak();

template <typename Call> qint64 addressSpacePeakGrowth(Call call)
{
    const qint64 before = addressSpacePeak();
    call();
    const qint64 after = addressSpacePeak();
    return before < 0 || after < 0 ? -1 : after - before;
}
