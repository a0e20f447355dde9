#include "app/WarningMessage.h"

#include <QMessageBox>

void ShowWarningWindow(const QString& message, const QString& link) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning - TVN 3.1.0"), message);
    if (!link.isEmpty()) {
        box.setTextFormat(Qt::RichText);
        box.setText(message.toHtmlEscaped() + QStringLiteral("<br><a href=\"%1\">%2</a>")
                                                  .arg(link.toHtmlEscaped(), link.toHtmlEscaped()));
        box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    }
    box.exec();
}
