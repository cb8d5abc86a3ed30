#include "Pictures.h"

#include "PictureProvider.h"

QString Pictures::source(const QString& address, bool fit) const
{
    return PictureProvider::sourceFor(address, fit);
}
