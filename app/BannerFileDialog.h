#pragma once

#include "BannerMediaPicker.h"

// The banner's media picker in the running terminal: the desktop's file
// dialog, open without blocking the event loop.
class BannerFileDialog : public BannerMediaPicker {
public:
    QCoro::Task<QStringList> pick(Kind kind) override;
};
