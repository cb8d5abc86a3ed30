#include "Pictures.h"

#include "PictureProvider.h"

QString Pictures::source(const QString& address) const
{
    return PictureProvider::sourceFor(address);
}
