#pragma once

#include "LabelData.h"
#include "RollFormat.h"

#include <QVariantMap>

namespace labelprint {

// Label contents and roll formats as the maps QML passes around: a label
// in the keys of LabelData::toJson, a roll format by its field names.
namespace LabelPreviewValues {
    QVariantMap mapOf(const LabelData& data);
    LabelData labelDataOf(const QVariantMap& map);
    QVariantMap mapOf(const RollFormat& format);
    RollFormat rollFormatOf(const QVariantMap& map); // absent fields from the default
}

} // namespace labelprint
