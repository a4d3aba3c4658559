#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// CSV as spreadsheets write it, for the files a user prepares: plans and credentials.

struct Csv_row
{
    int line = 0; // the line of the file the row starts on, from 1
    QStringList cells;

    // True when every cell is empty or spaces: a spreadsheet's trailing ",,,," row.
    bool blank() const;
};

// The rows of a CSV text: UTF-8, with or without a byte-order mark; LF, CRLF or CR line
// ends; cells split at the separator, which is "," unless the header line uses ";" or a tab
// instead (as spreadsheets set to some languages write it) or a first line "sep=;" names
// it; a quoted cell may hold the separator, line ends and "" for a quote. Empty lines are
// left out. Throws Device_failure (bad_value) "SOURCE:LINE: why" on text that is not UTF-8,
// a quote that is never closed, or text after a closing quote.
QList<Csv_row> read_csv(const QByteArray &content, const QString &source);

// A cell as CSV writes it: quoted when it holds a separator, a quote, a line end or
// spaces at either end.
QString csv_cell(const QString &text);

// Text from a file or a device as a line for people shows it: a control character would
// break the line or drive the terminal, so each shows as a question mark.
QString printable_text(const QString &text);
