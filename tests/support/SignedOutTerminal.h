#pragma once

#include "TestEnv.h"

// A terminal nobody has set up or signed in to, over the test's own
// folders: the secure app storage initialised empty, no store record and
// no session token. Going away leaves the same state behind and unloads
// the environment file.
class SignedOutTerminal {
public:
    SignedOutTerminal();
    ~SignedOutTerminal();
    SignedOutTerminal(const SignedOutTerminal&) = delete;
    SignedOutTerminal& operator=(const SignedOutTerminal&) = delete;

private:
    TestEnv m_env;
};
