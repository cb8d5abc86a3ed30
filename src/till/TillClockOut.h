#pragma once

struct AuthSessionServices;

// What the clock-out needs of the till, over the registered till controller
// and the application root's sheets: whether a session is open, a fresh
// read of it, and the closing sheet.
namespace TillClockOut {
void fill(AuthSessionServices& services);
}
