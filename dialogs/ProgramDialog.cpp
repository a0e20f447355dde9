/*
 * Sets up the program's modal dialogs; each showing the program asks for, not the window system's
 * own, centres the window on its screen and then calls FormShow to reload it.
 */
#include "dialogs/ProgramDialog.h"

#include <QScreen>
#include <QShowEvent>

TProgramDialog::TProgramDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setModal(true);
}

void TProgramDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return; // the window system's own showings reload nothing
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}
