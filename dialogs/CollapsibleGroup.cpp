/*
 * Builds a framed group whose caption label folds and unfolds it. TClickArea turns a completed
 * left click into its handler call. TCollapsibleGroup lays out an optional radio button, the
 * caption and a body widget, and switches between its design height and kCollapsedHeight. The
 * owner wires the caption's click to SetExpanded; the group does not fold itself.
 */
#include "dialogs/CollapsibleGroup.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kCaptionWidth = 327;
constexpr int kCaptionHeight = 31;
} // namespace

TClickArea::TClickArea(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
}

void TClickArea::Click() const {
    if (FOnClick) FOnClick();
}

void TClickArea::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The click counts only when the button is released over the label, so pressing and then
    // dragging off it does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
}

TCollapsibleGroup::TCollapsibleGroup(int designHeight, bool withRadio, QWidget* parent)
    : QFrame(parent), FDesignHeight(designHeight) {
    setObjectName(QStringLiteral("CollapsibleGroup"));
    setFrameShape(QFrame::StyledPanel);
    auto* caption = new QHBoxLayout;
    caption->setContentsMargins(0, 0, 0, 0);
    caption->setSpacing(4);
    if (withRadio) {
        FRadio = new QRadioButton(this);
        // The two source buttons stand in different groups; their handlers pair them.
        FRadio->setAutoExclusive(false);
        caption->addWidget(FRadio);
    }
    FClickArea = new TClickArea(this);
    FClickArea->setObjectName(QStringLiteral("GroupCaption"));
    FClickArea->setFixedSize(kCaptionWidth, kCaptionHeight);
    caption->addWidget(FClickArea);
    caption->addStretch();
    FBody = new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 6);
    layout->setSpacing(2);
    layout->addLayout(caption);
    layout->addWidget(FBody, 1);
    // Groups start unfolded at their design height, which matches FExpanded's initial true.
    setFixedHeight(FDesignHeight);
}

void TCollapsibleGroup::SetCaption(const QString& caption) {
    FCaption = caption;
    ShowCaption();
}

void TCollapsibleGroup::SetExpanded(bool expanded) {
    FExpanded = expanded;
    FBody->setVisible(expanded);
    // Folding hides the body and also fixes the frame height, because the layout alone would keep
    // the body's space.
    setFixedHeight(expanded ? FDesignHeight : kCollapsedHeight);
    ShowCaption();
}

// The arrow tells which way a click folds.
void TCollapsibleGroup::ShowCaption() {
    FClickArea->setText((FExpanded ? QStringLiteral("\u25BE  ") : QStringLiteral("\u25B8  ")) +
                        FCaption);
}
