#include "OrderRandom.h"

namespace {
QRandomGenerator *g_installed = nullptr;
}

QRandomGenerator &OrderRandom::generator()
{
    return g_installed ? *g_installed : *QRandomGenerator::system();
}

void OrderRandom::setGenerator(QRandomGenerator *generator)
{
    g_installed = generator;
}
