#pragma once

// Conversions between the core's UTF-8 std::string and Qt's QString, one spelling for the GUI.

#include <QString>
#include <string>

namespace kiv::gui {

// A core string (UTF-8) as a QString.
inline QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// A QString as a core string (UTF-8).
inline std::string toStd(const QString& s)
{
    return s.toStdString();
}

} // namespace kiv::gui
