#pragma once

#include <QRandomGenerator>

#include <functional>

// The random source of local order numbers and offline tokens: the system's
// secure generator, unless a test installs a seeded generator or a scripted
// source to control the draws.
class OrderRandom {
public:
    // Gives a value uniform in [0, bound).
    using Source = std::function<quint32(quint32 bound)>;

    static quint32 bounded(quint32 bound);
    // Not owned; nullptr restores the system generator.
    static void setGenerator(QRandomGenerator* generator);
    // An empty source restores the system generator.
    static void setSource(Source source);
};
