/*
 * Fixed lists of the serial settings, with words and display names kept index for index, plus
 * lookups from an index to a word or from a rate to an index.
 */
#include "serial_choices.h"

QList<quint32> baud_rates()
{
    return { 9600, 115200 };
}

QStringList baud_rate_words()
{
    return { QStringLiteral("9600"), QStringLiteral("115200") };
}

QStringList flow_control_words()
{
    return { QStringLiteral("none"), QStringLiteral("hardware"), QStringLiteral("rs485") };
}

QStringList flow_control_display_names()
{
    return { QStringLiteral("None"), QStringLiteral("Hardware"), QStringLiteral("RS485") };
}

QStringList work_mode_words()
{
    return { QStringLiteral("udp"), QStringLiteral("tcp-client"), QStringLiteral("udp-server"),
        QStringLiteral("tcp-server"), QStringLiteral("httpd-client") };
}

QStringList work_mode_display_names()
{
    return { QStringLiteral("UDP"), QStringLiteral("TCP Client"), QStringLiteral("UDP Server"),
        QStringLiteral("TCP Server"), QStringLiteral("HTTPD Client") };
}

QString word_of_index(const QStringList &words, int index)
{
    // An index outside the list gives the number itself: word_of_index(work_mode_words(), 7) is
    // "7", and -1 gives "-1".
    return index >= 0 && index < words.size() ? words.at(index) : QString::number(index);
}

int baud_index_of_rate(quint32 rate)
{
    // 115200 gives 1; any rate not in the list, such as 57600, gives -1.
    return int(baud_rates().indexOf(rate));
}

QString flow_control_display_name(int index)
{
    return word_of_index(flow_control_display_names(), index);
}

QString work_mode_display_name(int index)
{
    return word_of_index(work_mode_display_names(), index);
}
