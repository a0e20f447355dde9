#pragma once

#include <QFrame>
#include <QLabel>
#include <functional>

class QRadioButton;

// A caption area that reports a click of the left button.
class TClickArea : public QLabel {
public:
    explicit TClickArea(QWidget* parent = nullptr);
    void SetOnClick(std::function<void()> handler) { FOnClick = std::move(handler); }
    void Click() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> FOnClick;
};

// A group of controls under a caption area; the area's owner folds the group to the
// caption's height and unfolds it to its design height.
class TCollapsibleGroup : public QFrame {
public:
    static constexpr int kCollapsedHeight = 39;

    // withRadio: a radio button stands in the caption area before the caption.
    TCollapsibleGroup(int designHeight, bool withRadio, QWidget* parent = nullptr);

    int DesignHeight() const { return FDesignHeight; }
    QRadioButton* Radio() const { return FRadio; }
    TClickArea* ClickArea() const { return FClickArea; }
    // Holds the group's controls; hidden while folded.
    QWidget* Body() const { return FBody; }
    void SetCaption(const QString& caption);
    QString Caption() const { return FCaption; }
    void SetExpanded(bool expanded);
    bool Expanded() const { return FExpanded; }

private:
    void ShowCaption();

    int FDesignHeight;
    bool FExpanded = true;
    QString FCaption;
    QRadioButton* FRadio = nullptr;
    TClickArea* FClickArea = nullptr;
    QWidget* FBody = nullptr;
};
