#pragma once

#include <QString>

// The Windows code signature (Authenticode) of an installer: valid, chained
// to a trusted root and naming the expected publisher. Other platforms have
// no Authenticode; there the feed signature alone stands.
namespace CodeSignatureCheck {
// Empty when accepted, otherwise why not.
QString refusal(const QString& installerPath, const QString& publisher);
}
