// The one way the program makes a tip of a text: escaped (whatever it quotes shows as typed) and
// set as rich text, which a tip wraps at a readable width; a plain-text tip never wraps and a
// long one runs across the screen on one line. A "\n" in the text still breaks the line.
#pragma once

#include <QString>

#include <string>

QString toolTipText(const QString& plain);
QString toolTipText(const std::string& plain);
