#pragma once

#include <QString>

#include <optional>

// The outcome of the menu prefetch: the counts fetched, or the error.
struct PrefetchResult {
    bool success = false;
    int categories = 0;
    int products = 0;
    int offers = 0;
    std::optional<QString> error;

    static PrefetchResult succeeded(int categories, int products, int offers)
    {
        return { true, categories, products, offers, std::nullopt };
    }
    static PrefetchResult failed(const QString& error) { return { false, 0, 0, 0, error }; }

    QString toString() const
    {
        if (success)
            return QStringLiteral("PrefetchResult(success: true, categories: %1, products: %2, "
                                  "offers: %3)")
                .arg(categories)
                .arg(products)
                .arg(offers);
        return QStringLiteral("PrefetchResult(success: false, error: %1)")
            .arg(error.value_or(QString()));
    }
};
