#pragma once

#include "Settings.h"

#include <QCoro/QCoroTask>

#include <optional>

// GET "/frontend/setting" (with "branch_id" when given) with the standard
// headers; the record from the answer's "data". Throws "Failed to load
// settings" for an answer other than 200 and the transport error as it comes
// (the limit's included; 0 waits without one).
QCoro::Task<Settings> fetchCompanySettings(std::optional<int> branchId, qint64 limitMs = 0);
