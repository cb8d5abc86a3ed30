#pragma once

#include "RollFormat.h"

#include <QMetaType>
#include <QString>

#include <optional>

// Optional values in test tables, declared once for the folder's program.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(labelprint::RollFormat)
