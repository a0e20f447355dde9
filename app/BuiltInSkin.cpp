/*
 * Holds one fixed style sheet and installs it on the whole application. Every rule begins with a
 * QDialog selector, so only dialogs and the widgets inside them take these colours, while other
 * windows keep their own look.
 */
#include "app/BuiltInSkin.h"

#include <QApplication>

namespace {

// Only dialogs and what they hold: the skinned menu paints itself.
const char kSkin[] = R"(
QDialog { background-color: #eef1f5; color: #1d2733; }
QDialog QGroupBox {
    border: 1px solid #b9c3cf; border-radius: 6px; margin-top: 10px; padding: 8px;
    background-color: #f8fafc;
}
QDialog QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: #23415f; }
QDialog QPushButton {
    border: 1px solid #1f4f86; border-radius: 5px; padding: 5px 14px; color: #ffffff;
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4d8fd6, stop:1 #2b6cb3);
}
QDialog QPushButton:hover { background-color: #3f86d3; }
QDialog QPushButton:pressed { background-color: #255f9f; }
QDialog QPushButton:disabled { background-color: #a9b4c0; border-color: #97a3b0; }
QDialog QLineEdit, QDialog QPlainTextEdit, QDialog QComboBox, QDialog QSpinBox,
QDialog QTableView {
    border: 1px solid #b9c3cf; border-radius: 4px; background-color: #ffffff;
    selection-background-color: #3b78c0; selection-color: #ffffff;
}
QDialog QHeaderView::section {
    background-color: #2b3440; color: #ffffff; padding: 4px; border: 0px;
    border-right: 1px solid #46525f;
}
QDialog QProgressBar { border: 1px solid #b9c3cf; border-radius: 4px; text-align: center; }
QDialog QProgressBar::chunk { background-color: #3b78c0; border-radius: 3px; }
)";

} // namespace

void ApplyBuiltInSkin(QApplication& app) {
    // setStyleSheet on the application replaces whatever sheet was set before instead of adding to
    // it. QString::fromLatin1 is enough because the sheet text is plain ASCII.
    app.setStyleSheet(QString::fromLatin1(kSkin));
}
