#pragma once

class FakeBackOffice;

// The demo outlet's manager approvals: every request goes to the approver
// Priya Nair by "sms" and "whatsapp" and holds 5 minutes; "123456" is the
// code, another code costs an attempt of 3; resending always succeeds.
namespace DemoApprovals {
void seed(FakeBackOffice& backOffice);
}
