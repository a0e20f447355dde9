#pragma once

#include <QStringList>

class QComboBox;
class QSpinBox;
class QWidget;

// A drop-down list the user picks from and cannot type into.
QComboBox* DropDownList(QWidget* parent, const QStringList& items = {});

// A number changed by its arrows only: its text cannot be typed over.
QSpinBox* ArrowsOnly(QWidget* parent, int minimum, int maximum, int value);
