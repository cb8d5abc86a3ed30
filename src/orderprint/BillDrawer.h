#pragma once

// Who opens the cash drawer for a cash bill: the bill itself, or the
// checkout, which opens it once per sale whatever is printed.
enum class BillDrawer { KickForCash, OpenedByCheckout };
