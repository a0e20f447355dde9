/*
 * Runs a menu item's hint window on two single-shot timers. DoActivateHint stores the text and
 * restarts both timers; the show timer places and shows the window, and the hide timer hides it.
 */
#include "menu/MenuItemHint.h"

#include <QCursor>
#include <QFontMetrics>
#include <QPainter>

TMenuItemHint::TMenuItemHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Showing without activation keeps the keyboard focus on the popup menu.
    setAttribute(Qt::WA_ShowWithoutActivating);
    showTimer.setInterval(kHintPause);
    showTimer.setSingleShot(true);
    hideTimer.setInterval(kHintHidePause);
    hideTimer.setSingleShot(true);
    connect(&showTimer, &QTimer::timeout, this, &TMenuItemHint::ShowHintAction);
    connect(&hideTimer, &QTimer::timeout, this, &TMenuItemHint::HideHintAction);
}

void TMenuItemHint::DoActivateHint(const QString& Hint) {
    if (isVisible()) hide();
    hideTimer.stop();
    FText = Hint;
    // Both count from now, so the hide pause is measured from reaching the item.
    showTimer.start();
    hideTimer.start();
}

void TMenuItemHint::ShowHintAction() {
    showTimer.stop();
    if (FText.isEmpty()) return;
    const QFontMetrics metrics(font());
    const QRect text = metrics.boundingRect(FText);
    // Sized to the text plus 6 by 4 pixels of padding, and placed 16 pixels right of and below the
    // pointer.
    setGeometry(QRect(QCursor::pos() + QPoint(16, 16), QSize(text.width() + 6, text.height() + 4)));
    show();
    raise();
}

void TMenuItemHint::HideHintAction() {
    hideTimer.stop();
    hide();
}

void TMenuItemHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().toolTipBase());
    painter.setPen(palette().toolTipText().color());
    // Shrunk by one pixel so the border's right and bottom lines fall inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(rect(), Qt::AlignCenter, FText);
}
