#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

constexpr int FormFontPixelSize = 11;

} // namespace

void SetFontPixelSize(QWidget* widget, int pixelSize)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    widget->setFont(font);
}

void UseFormFont(QWidget* widget)
{
    QFont font = widget->font();
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(FormFontPixelSize);
    widget->setFont(font);
}

void CenterOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - window->rect().center());
}
