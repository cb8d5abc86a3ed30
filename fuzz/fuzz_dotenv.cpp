// The installation's environment file, as start-up reads it.
#include "DotEnv.h"
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

// Parses the input directly from memory, then loads the same bytes from a scratch file and looks
// up each key the direct parse gave.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    const QHash<QString, QString> values = DotEnv::parse(text);
    // The process id keeps fuzzers running side by side from overwriting each other's file; one
    // process reuses its path for every input.
    static const QString path = QDir::tempPath()
        + QStringLiteral("/brelvo-fuzz-env-%1").arg(QCoreApplication::applicationPid());
    if (!Fuzz::writeFile(path, Fuzz::bytes(data, size)) || !DotEnv::load(path))
        return 0;
    for (auto it = values.begin(); it != values.end(); ++it)
        (void)DotEnv::get(it.key());
    DotEnv::unload();
    return 0;
}
