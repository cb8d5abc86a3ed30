#pragma once

#include "OrderDetails.h"

#include <QString>

#include <QCoro/QCoroTask>

// A manager's approval of a change the cashier may not make alone. The
// composition root registers the approval flow when the terminal has one;
// without it every such change is refused, never let through.
class ManagerApproval {
public:
    virtual ~ManagerApproval() = default;
    // Lowering ("reduce_quantity") or removing ("remove_item") a line of an
    // order the back office holds. True only once the manager approved.
    virtual QCoro::Task<bool> approveLineChange(OrderDetails details, QString requestType,
        orderdetails::OrderItem item, double newQuantity)
        = 0;
    // An open item the outlet's rules put above the cashier's limit.
    virtual QCoro::Task<bool> approveOpenItem(int branchId, QString name, double price) = 0;
    // Cancelling a whole order; true once approved, when the back office
    // has cancelled it itself.
    virtual QCoro::Task<bool> approveOrderCancellation(OrderDetails)
    {
        co_return false;
    }
};
