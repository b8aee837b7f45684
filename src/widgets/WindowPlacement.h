#pragma once

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QWidget>

namespace tillora {

// Puts a window's top-left corner at a fixed point of the screen its owner is
// on (the primary screen when it has none). A window moved before it is shown
// keeps that place: a dialog is then not centred over its owner.
inline void placeOnScreen(QWidget& window, QPoint point)
{
    const QWidget* owner = window.parentWidget();
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    window.move((screen ? screen->geometry().topLeft() : QPoint()) + point);
}

} // namespace tillora
