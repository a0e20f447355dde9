/*
 * Factory helpers for combo boxes and spin boxes made the same way throughout the dialogs.
 */
#include "dialogs/Controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

QComboBox* DropDownList(QWidget* parent, const QStringList& items) {
    auto* combo = new QComboBox(parent);
    combo->addItems(items);
    return combo;
}

QSpinBox* ArrowsOnly(QWidget* parent, int minimum, int maximum, int value) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    // If the spin box has no inner line edit, the text stays editable.
    if (auto* text = spin->findChild<QLineEdit*>()) text->setReadOnly(true);
    return spin;
}
