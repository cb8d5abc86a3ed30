/*
 * Returns an empty refusal, so any installer is accepted here; a Windows build stops at the error
 * above.
 */
#include "CodeSignatureCheck.h"

#ifdef Q_OS_WIN
#error "CodeSignatureCheck needs its WinVerifyTrust implementation on Windows"
#endif

QString CodeSignatureCheck::refusal(const QString&, const QString&)
{
    return {};
}
