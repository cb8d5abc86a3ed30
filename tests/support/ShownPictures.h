#pragma once

#include <QSize>
#include <QString>

class QQuickItem;

// A picture far larger than any screen shows it, and the check that what a
// screen's picture decoded fits where it is shown.
namespace ShownPictures {
// 4000 x 3000 (12 MP; 48 MB decoded whole).
inline constexpr QSize kOversized { 4000, 3000 };

// The file address of a 4000 x 3000 PNG (a small file: one colour), made
// once for the process; the capped picture cache is emptied.
QString oversized();
// Waits until the Image item shows its picture. Empty when it came through
// the capped picture cache decoded no larger than its shown size calls for
// (covering it for a crop, within it for a fit), else what is wrong.
QString decodedAtShownSize(QQuickItem* image);
}
