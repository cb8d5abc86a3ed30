#pragma once

#include <QRandomGenerator>

// The random source of local order numbers and offline tokens: the system's
// secure generator, or a seeded one that a test installs to predict draws.
class OrderRandom
{
public:
    static QRandomGenerator &generator();
    // Not owned; nullptr restores the system generator.
    static void setGenerator(QRandomGenerator *generator);
    // Uniform in [0, bound).
    static quint32 bounded(quint32 bound) { return generator().bounded(bound); }
};
