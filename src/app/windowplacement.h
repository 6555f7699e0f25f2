#pragma once

class QString;
class QWidget;

// The platform's sans font at the forms' pixel size (11).
void UseFormFont(QWidget* widget);
// Sets the font's pixel size, keeping the family.
void SetFontPixelSize(QWidget* widget, int pixelSize);
// Places a top-level window at the center of its screen's available area.
void CenterOnScreen(QWidget* window);
// A window's place and size kept in the settings under key, and put back: true when there was
// one to put back.
void SaveWindowPlace(const QWidget* window, const QString& key);
bool RestoreWindowPlace(QWidget* window, const QString& key);
