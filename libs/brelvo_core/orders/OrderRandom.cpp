#include "OrderRandom.h"

namespace {
OrderRandom::Source g_source;
}

quint32 OrderRandom::bounded(quint32 bound)
{
    return g_source ? g_source(bound) : QRandomGenerator::system()->bounded(bound);
}

void OrderRandom::setGenerator(QRandomGenerator* generator)
{
    if (generator)
        g_source = [generator](quint32 bound) { return generator->bounded(bound); };
    else
        g_source = {};
}

void OrderRandom::setSource(Source source)
{
    g_source = std::move(source);
}
