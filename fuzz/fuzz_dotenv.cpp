// The installation's environment file, as start-up reads it.
#include "DotEnv.h"
#include "FuzzSupport.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    const QHash<QString, QString> values = DotEnv::parse(text);
    DotEnv::loadFromText(text);
    for (auto it = values.begin(); it != values.end(); ++it)
        (void)DotEnv::get(it.key());
    DotEnv::unload();
    return 0;
}
