// A small program that shows the skinned popup menu as the tray shows it, so that its look
// can be checked on screen (scripts/screenshot-menu takes a picture of it under Xvfb).
#include "DemoMenu.h"

#include "menu/CustomPopupForm.h"
#include "menu/MenuItemEx.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

// A full-screen picture behind the menu, so that its translucency shows.
class TBackdrop : public QWidget {
protected:
    // A diagonal gradient with faint white lines every 48 px. Each line runs from (x, height) to
    // (x + height, 0), so starting x at -height lets the lines also cover the lower-left corner.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient sky(0, 0, width(), height());
        sky.setColorAt(0, QColor(58, 110, 165));
        sky.setColorAt(0.55, QColor(120, 170, 200));
        sky.setColorAt(1, QColor(230, 190, 140));
        painter.fillRect(rect(), sky);
        painter.setPen(QColor(255, 255, 255, 60));
        for (int x = -height(); x < width(); x += 48)
            painter.drawLine(x, height(), x + height(), 0);
    }
};

// Fakes a click on item `index`. Its y comes from the border, the vertical space and index steps
// of item height plus spacing, with every item taken to be as tall as item 0. The extra 10 puts
// the point inside the item. A press and then a move are sent at the same point.
void ClickItem(TCustomPopupForm* form, int index) {
    const int y = form->Menu()->BorderWidth() + form->Menu()->VerticalSpace() + 10 +
                  index * (form->Menu()->Items(0)->Height() + form->Menu()->ItemSpace());
    const QPointF at(form->Menu()->BorderWidth() + 20, y);
    QMouseEvent press(QEvent::MouseButtonPress, at, form->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form, &press);
    QMouseEvent move(QEvent::MouseMove, at, form->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(form, &move);
}

// Expects "X,Y". If either part is missing or not a number, the fallback is returned; for example
// "10,x" gives (560,300) in main.
QPoint ParsePoint(const QString& text, QPoint fallback) {
    const QStringList parts = text.split(',');
    bool okX = false, okY = false;
    const QPoint p(parts.value(0).toInt(&okX), parts.value(1).toInt(&okY));
    return okX && okY ? p : fallback;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Hiding the menu window must not end the program by itself; the watch timer below decides
    // when to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption backdrop(QStringLiteral("backdrop"),
                                      QStringLiteral("Full-screen picture behind the menu."));
    const QCommandLineOption openSubmenu(QStringLiteral("open-submenu"),
                                         QStringLiteral("Open the proxy submenu."));
    const QCommandLineOption proxies(QStringLiteral("proxies"),
                                     QStringLiteral("Proxies in the submenu."), QStringLiteral("N"),
                                     QStringLiteral("200"));
    const QCommandLineOption at(QStringLiteral("at"), QStringLiteral("Where the menu opens."),
                                QStringLiteral("X,Y"), QStringLiteral("560,300"));
    parser.addOptions({backdrop, openSubmenu, proxies, at});
    parser.process(app);

    TBackdrop back;
    if (parser.isSet(backdrop)) {
        back.setGeometry(QGuiApplication::primaryScreen()->geometry());
        back.show();
    }

    // A value that is not a number becomes 0, which leaves the proxy submenu empty.
    TDemoMenu demo(parser.value(proxies).toInt());
    TPopupMenuEx& menu = demo.Menu();
    TCustomPopupForm* form = menu.PopupForm();
    const QPoint where = ParsePoint(parser.value(at), QPoint(560, 300));
    // The lambdas capture locals by reference. This works because those locals live until
    // app.exec() returns. The submenu click at 900 ms comes after the menu is shown at 300 ms.
    QTimer::singleShot(300, [&] { menu.Show(where.x(), where.y()); });
    if (parser.isSet(openSubmenu)) QTimer::singleShot(900, [&] { ClickItem(form, 0); });

    // The demo ends when its menu goes away (an item chosen, or a click elsewhere).
    QTimer watch;
    // A submenu may not exist yet, so the null check comes first. The demo quits only when neither
    // the main popup nor the submenu popup is visible.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const TPopupMenuEx* sub = form->SubMenu();
        const bool subShown = sub && sub->PopupForm()->isVisible();
        if (!form->isVisible() && !subShown) app.quit();
    });
    // Polling starts only after 1500 ms, once the menu has been shown and any submenu opened.
    // Otherwise the not-yet-visible menu would end the demo at once. After that it checks every
    // 200 ms.
    QTimer::singleShot(1500, [&] { watch.start(200); });
    return app.exec();
}
