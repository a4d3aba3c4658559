/*
 * Copies text, turning each control character into a question mark.
 */
#include "display_text.h"

#include <QStringList>

QString printable_text(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    return result;
}
