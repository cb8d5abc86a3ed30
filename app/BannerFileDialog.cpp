/*
 * Shows a file dialog suited to the kind of media and suspends the calling coroutine until it
 * closes, then returns the chosen paths.
 */
#include "BannerFileDialog.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

QCoro::Task<QStringList> BannerFileDialog::pick(Kind kind)
{
    const bool images = kind == Kind::Images;
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr,
        images ? QStringLiteral("Add Image") : QStringLiteral("Select Video"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setFileMode(images ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(images ? QStringLiteral("Images (*.bmp *.gif *.jpeg *.jpg *.png)")
                                 : QStringLiteral("Videos (*.avi *.flv *.mkv *.mov *.mp4 *.mpeg *.webm *.wmv)"));
    // Stays empty when the user cancels, because filesSelected is emitted only on acceptance; the
    // caller gets an empty list, not an error.
    QStringList chosen;
    // Read before the dialog deletes itself on close.
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
        [&chosen](const QStringList& files) { chosen = files; });
    dialog->open();
    co_await qCoro(dialog.data(), &QFileDialog::finished);
    co_return chosen;
}
