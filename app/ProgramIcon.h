// The program's icon, drawn at run time (a film reel), and the glyphs of the
// window's buttons: the desktop theme's icon when there is one, else a glyph
// of our own in mid-tone colours that stay visible on light and dark palettes.
#pragma once

#include <QIcon>
#include <QStyle>

QIcon ProgramIcon();

enum class TGlyph { gAdd, gRemove, gClear, gStop, gPlay, gLog, gFolder };

QIcon ThemeIcon(const char* themeName, TGlyph fallback);
// The glyph itself, as drawn when the theme has no icon of that name.
QIcon GlyphIcon(TGlyph glyph);
