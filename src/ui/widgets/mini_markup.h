// The small table markup of the summary panel turned into Qt rich text. Only the known
// elements and attributes pass, with checked values; every text is escaped, so nothing in a
// value can add markup of its own.
#pragma once

#include <QString>

// Elements: table, tr, td, font. Table attributes align, width (4096 = as wide as the control
// allows), border, cellspacing, cellpadding, bgcolor, bgendcolor with bgeffect=vgradient (drawn
// as the first colour when both are equal, as the summary uses them); cell attributes width and
// align; font attributes name, size (pixels) and color. Blanks in texts are kept.
QString miniMarkupToRichText(const QString& markup);
