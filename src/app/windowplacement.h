#pragma once

class QString;
class QWidget;

// The platform's sans font at the forms' pixel size (11).
void UseFormFont(QWidget* widget);
// Sets the font's pixel size, keeping the family.
void SetFontPixelSize(QWidget* widget, int pixelSize);
// Places a top-level window at the center of its screen's available area, frame and title bar
// included, made smaller first where it would not fit (never below its minimum size). Before the
// window manager has framed the window, a title bar of a usual height is allowed for; once shown,
// the window is fitted again to its real frame.
void CenterOnScreen(QWidget* window);
// Fits a window shown already inside its screen's available area as CenterOnScreen does, once
// the window manager has framed it; a window that fits stays where it is.
void KeepOnScreen(QWidget* window);
// A window's place and size kept in the settings under key, and put back: true when there was
// one to put back.
void SaveWindowPlace(const QWidget* window, const QString& key);
bool RestoreWindowPlace(QWidget* window, const QString& key);
