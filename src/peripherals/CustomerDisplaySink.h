#pragma once

#include "CustomerDisplayContent.h"

#include <QCoro/QCoroTask>

// One customer-facing output (the second-screen window, the serial QR
// display). show() completes when the output has taken the message; it
// never throws.
class CustomerDisplaySink {
public:
    virtual ~CustomerDisplaySink() = default;
    virtual QCoro::Task<> show(CustomerDisplayContent message) = 0;
};
