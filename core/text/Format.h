#pragma once
// printf-style filling of message texts: the catalogue entry is the format string.
#include <QString>

template <typename... Args>
QString format(const QString& formatText, Args... args)
{
    return QString::asprintf(formatText.toUtf8().constData(), args...);
}
