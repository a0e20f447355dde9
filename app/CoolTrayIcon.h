#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QSystemTrayIcon;

// The tray icon: a list of pictures, shown still or cycled at a fixed interval, balloons,
// a left click and a released right button. Where the desktop has no tray it keeps its
// state all the same, so the program behaves alike with and without one.
class TCoolTrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int kCycleInterval = 100;

    explicit TCoolTrayIcon(QObject* parent = nullptr);

    void SetIconList(const QList<QIcon>& icons);
    const QList<QIcon>& IconList() const { return FIcons; }
    void SetIconIndex(int index);
    int IconIndex() const { return FIconIndex; }
    void SetCycleIcons(bool cycle);
    bool CycleIcons() const { return FCycle.isActive(); }
    void SetHint(const QString& hint);
    void Show();
    void Hide();

    // An information balloon that goes away after `seconds`.
    void ShowBalloonHint(const QString& title, const QString& text, int seconds);
    QString BalloonTitle() const { return FBalloonTitle; }
    QString BalloonText() const { return FBalloonText; }

    static bool TrayAvailable();
    QSystemTrayIcon* Icon() const { return FIcon; }

signals:
    void Click();
    void MouseUp(Qt::MouseButton button);

private:
    void NextFrame();

    QSystemTrayIcon* FIcon;
    QList<QIcon> FIcons;
    int FIconIndex = 0;
    QTimer FCycle;
    QString FBalloonTitle;
    QString FBalloonText;
};
