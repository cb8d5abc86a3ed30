#pragma once

#include "CartAnalysisResult.h"
#include "CartItemForOffer.h"

#include <QList>
#include <QMetaType>

// The offline engine's lists as test data columns and signal arguments,
// declared once for every test of the folder's program.
Q_DECLARE_METATYPE(QList<offline::CartItemForOffer>)
Q_DECLARE_METATYPE(QList<offline::AppliedOffer>)
