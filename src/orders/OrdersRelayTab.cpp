#include "OrdersRelayTab.h"
