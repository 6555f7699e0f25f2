#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures compiled into the application: drawn at 1x, 2x and 3x by tremalux-makeart, so
// buttons, banner and icon stay sharp on screens that scale.

// Registers the pictures compiled into the application library; safe to call more than once.
void InitArt();

// The window icon in every size of the desktop's icon theme.
QIcon ApplicationIcon();

// A glyph (":/art/NAME.png" and its @2x and @3x versions) as one icon.
QIcon ArtIcon(const QString& name);

// The Open button's strip, cut into the pictures it shows: normal (with its disabled look) and
// pressed.
struct TOpenGlyphs {
    QIcon Normal;
    QIcon Pressed;
};
TOpenGlyphs OpenGlyphs();

// A picture at the scale that suits a screen of this device pixel ratio (1x, 2x or 3x).
QPixmap ArtPixmap(const QString& name, qreal devicePixelRatio);
