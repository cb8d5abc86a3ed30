#pragma once

// What the drawer needs of the till: whether a session is open. Registered
// by the composition root once the till lands; without one no "Petty Cash".
class TillSession {
public:
    virtual ~TillSession() = default;
    virtual bool hasActiveSession() const = 0;
};
