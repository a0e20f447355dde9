#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

// The small hint window of a menu item: it shows half a second after the pointer reaches the
// item and goes away 2.5 seconds after it was reached, whatever happens in between.
class TMenuItemHint : public QWidget {
public:
    static constexpr int kHintPause = 500;
    static constexpr int kHintHidePause = 2500;

    explicit TMenuItemHint(QWidget* parent = nullptr);

    void DoActivateHint(const QString& Hint);
    // The two actions, run by the timers.
    void ShowHintAction();
    void HideHintAction();

    const QString& Text() const { return FText; }

    QTimer showTimer;
    QTimer hideTimer;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FText;
};
