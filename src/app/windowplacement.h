#pragma once

class QWidget;

// The platform's sans font at the forms' pixel size (11).
void UseFormFont(QWidget* widget);
// Sets the font's pixel size, keeping the family.
void SetFontPixelSize(QWidget* widget, int pixelSize);
// Places a top-level window at the center of its screen's available area.
void CenterOnScreen(QWidget* window);
