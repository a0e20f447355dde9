/*
 * Wraps a QSystemTrayIcon. A QTimer steps through the stored icon list every kCycleInterval
 * milliseconds, and tray activations are turned into the Click and MouseUp signals.
 */
#include "app/CoolTrayIcon.h"

#include <QSystemTrayIcon>

TCoolTrayIcon::TCoolTrayIcon(QObject* parent) : QObject(parent), FIcon(new QSystemTrayIcon(this)) {
    FCycle.setInterval(kCycleInterval);
    connect(&FCycle, &QTimer::timeout, this, &TCoolTrayIcon::NextFrame);
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger) emit Click();
        if (r == QSystemTrayIcon::Context) emit MouseUp(Qt::RightButton);
    });
}

void TCoolTrayIcon::SetIconList(const QList<QIcon>& icons) {
    FIcons = icons;
    // Shows the first picture. With an empty list, SetIconIndex ignores index 0 and the previous
    // picture stays.
    SetIconIndex(0);
}

void TCoolTrayIcon::SetIconIndex(int index) {
    if (index < 0 || index >= FIcons.size()) return;
    FIconIndex = index;
    FIcon->setIcon(FIcons[index]);
}

void TCoolTrayIcon::SetCycleIcons(bool cycle) {
    // A single picture has nothing to cycle, so the timer runs only with two or more.
    if (cycle && FIcons.size() > 1)
        FCycle.start();
    else
        FCycle.stop();
}

void TCoolTrayIcon::NextFrame() {
    // Wraps around: with three pictures, index 2 plus one, modulo 3, gives 0.
    if (!FIcons.isEmpty()) SetIconIndex((FIconIndex + 1) % FIcons.size());
}

void TCoolTrayIcon::SetHint(const QString& hint) {
    FIcon->setToolTip(hint);
}

void TCoolTrayIcon::Show() {
    FIcon->show();
}

void TCoolTrayIcon::Hide() {
    FCycle.stop();
    FIcon->hide();
}

void TCoolTrayIcon::ShowBalloonHint(const QString& title, const QString& text, int seconds) {
    FBalloonTitle = title;
    FBalloonText = text;
    // QSystemTrayIcon takes milliseconds, so 5 seconds become 5000.
    FIcon->showMessage(title, text, QSystemTrayIcon::Information, seconds * 1000);
}

bool TCoolTrayIcon::TrayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}
