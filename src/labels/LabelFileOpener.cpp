/*
 * Hands local files to the desktop's viewer, or to an opener installed in its place, which must
 * stay alive until it is replaced or reset.
 */
#include "LabelFileOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace labelprint {

namespace {

    class SystemFileOpener : public LabelFileOpener {
    public:
        bool open(const QString& path, QString* error) override
        {
            // Building the URL from a local path keeps characters such as "#" part of the file
            // name.
            if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
                return true;
            if (error)
                *error = QStringLiteral("No application could open ") + path;
            return false;
        }
    };

    LabelFileOpener* s_opener = nullptr;

} // namespace

void LabelFileOpener::setInstance(LabelFileOpener* opener)
{
    s_opener = opener;
}

LabelFileOpener& LabelFileOpener::instance()
{
    static SystemFileOpener system;
    return s_opener ? *s_opener : system;
}

} // namespace labelprint
