// Our texts are UTF-8 std::strings; Qt's are QStrings. Code that hands many of ours to Qt
// (windows, the command line's tables) says it with one short word.
#pragma once

#include <QString>

#include <string>

inline QString q(const std::string& text)
{
    return QString::fromStdString(text);
}
