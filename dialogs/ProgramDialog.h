#pragma once

#include <QDialog>

// A window of the program: modal, with a fixed border, placed at the centre of its screen
// and reloaded by FormShow each time it is shown.
class TProgramDialog : public QDialog {
public:
    explicit TProgramDialog(QWidget* owner = nullptr);

    virtual void FormShow() = 0;

protected:
    void showEvent(QShowEvent* event) override;
};
