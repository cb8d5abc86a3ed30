/*
 * Declares the class whose forget() the other handle sources call.
 */
#pragma once

class HandleTokens {
public:
    void forget();
};
