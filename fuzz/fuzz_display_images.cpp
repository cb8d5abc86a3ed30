// Pictures and screen content the terminal decodes from outside bytes: the
// first input byte picks the reader, the rest is its input.
//   0 the receipt logo as it lies in its cache file (a download's bytes)
//   1 a "data:" address of a picture
//   2 the customer display's content message
#include "CustomerDisplayContent.h"
#include "DataImageItem.h"
#include "FuzzSupport.h"
#include "LogoCacheManager.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {
void logo(const QByteArray& bytes)
{
    static const QString path = [] {
        // a scratch documents folder, not the user's
        QStandardPaths::setTestModeEnabled(true);
        const QString file = LogoCacheManager::_getCacheFilePath();
        QDir().mkpath(QFileInfo(file).absolutePath());
        return file;
    }();
    if (!Fuzz::writeFile(path, bytes))
        return;
    static LogoCacheManager manager;
    if (const auto picture = manager._loadFromDisk())
        (void)LogoCacheManager::scaledForReceipt(*picture);
}

void displayContent(const QByteArray& bytes)
{
    const CustomerDisplayContent content
        = CustomerDisplayContent::fromJson(QJsonDocument::fromJson(bytes).object());
    (void)CustomerDisplayContent::fromJson(content.toJson());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = Fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        logo(rest);
        break;
    case 1:
        (void)DataImageItem::decode(QString::fromLatin1(rest));
        break;
    default:
        displayContent(rest);
        break;
    }
    return 0;
}
