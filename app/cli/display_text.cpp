#include "display_text.h"

#include <QStringList>

QString hardware_address_display(const QString &hardware_hex)
{
    QStringList pairs;
    for (qsizetype i = 0; i < hardware_hex.size(); i += 2)
        pairs.append(hardware_hex.mid(i, 2).toUpper());
    return pairs.join(u'-');
}

QString printable_text(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    return result;
}
