#pragma once

// What the menu asks of the cart: whether it has lines. Filled by the
// composition root; without it the cart counts as empty.
class MenuCartState {
public:
    virtual ~MenuCartState() = default;
    virtual bool isEmpty() const = 0;
};
