#pragma once

#include "DemoSeed.h"
#include "FakeBackOffice.h"
#include "TerminalHarness.h"

// The demo branch's record, which the login refreshes, answered only when
// the journey releases the fake back office's held answers.
inline void holdBranchAnswer(TerminalHarness& t)
{
    FakeResponse held = FakeResponse::envelope(DemoSeed::branch());
    held.held = true;
    t.backOffice().on("GET", QStringLiteral("/admin/setting/branch/show/1"), held);
}
