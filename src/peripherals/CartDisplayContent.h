#pragma once

#include "CustomerDisplayContent.h"

// One cart line before formatting.
struct CartDisplayItem {
    QString name;
    double quantity = 0; // weighed goods carry fractions
    double lineTotal = 0; // already rounded to two decimals
    QString summary; // the customisations on one line
    QString instruction; // trimmed, empty when none
};

// Turns a snapshot of the cart into the cart message of the displays.
class CartDisplayContent {
public:
    CartDisplayContent() = delete;

    struct Input {
        bool askPhone = false;
        QString currencySymbol;
        QString customerName;
        QList<CartDisplayItem> items;
        QString orderNote;
        QString orderTypeText;
        double total = 0;
        double savings = 0;
        QString phoneMessage;
        QString phoneStatus;
        QString pointsText;
        QList<CustomerDisplayRow> rows;
    };

    // An empty cart is the idle message, whatever else is given.
    static CustomerDisplayContent build(const Input& input);
    // 2, 0.5, 1.25, 0.333: whole quantities without a point, others with at
    // most three decimals.
    static QString quantityText(double quantity);
};
