/*
 * Maps the serial settings between device indices and words. Each list is ordered by the index the
 * device uses, so a list position is the setting's value. word_of_index is the shared lookup:
 * display names and baud numbers go through it. An index the lists do not know becomes its number
 * as text.
 */
#include "setting_names.h"

QStringList baud_rate_words()
{
    return { QStringLiteral("9600"), QStringLiteral("115200") };
}

QStringList flow_control_words()
{
    return { QStringLiteral("none"), QStringLiteral("hardware"), QStringLiteral("rs485") };
}

QStringList work_mode_words()
{
    return { QStringLiteral("udp"), QStringLiteral("tcp-client"), QStringLiteral("udp-server"),
        QStringLiteral("tcp-server"), QStringLiteral("httpd-client") };
}

int index_of_word(const QStringList &words, const QString &word)
{
    // Case-sensitive, so "UDP" is not found among the option words. The qsizetype result fits an
    // int for lists this short.
    return int(words.indexOf(word));
}

QString word_of_index(const QStringList &words, int index)
{
    // Index 1 of the work modes gives "tcp-client", while 7 or -1 gives "7" or "-1".
    return index >= 0 && index < words.size() ? words.at(index) : QString::number(index);
}

int baud_rate_of_index(int index)
{
    // Index 0 gives 9600 and index 1 gives 115200. An unknown index 5 gives "5" and then 5.
    return word_of_index(baud_rate_words(), index).toInt();
}

QString flow_control_display_name(int index)
{
    const QStringList names { QStringLiteral("None"), QStringLiteral("Hardware"),
        QStringLiteral("RS485") };
    return word_of_index(names, index);
}

QString work_mode_display_name(int index)
{
    const QStringList names { QStringLiteral("UDP"), QStringLiteral("TCP Client"),
        QStringLiteral("UDP Server"), QStringLiteral("TCP Server"),
        QStringLiteral("HTTPD Client") };
    return word_of_index(names, index);
}
