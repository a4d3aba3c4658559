#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Answers the modal message boxes and dialogs that a slot under test opens with exec().
// Started before the call that opens them, it polls for the active modal widget, records
// what each box said and closes it (or hands a dialog to a callback), so the test never
// blocks. It stops by itself after `limit` boxes or `timeout_ms`.
class Modal_box_answerer : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        QString title;
        QString text;
        QString details; // the informative text under the main one
        int icon = 0;
        int button_count = 0;
    };

    explicit Modal_box_answerer(int limit = 100, int timeout_ms = 30000);

    // A modal widget that is not a QMessageBox goes to this handler; without one it is
    // rejected.
    void on_dialog(std::function<void(QWidget *)> handler);
    // A box that offers a button with this text gets it pressed; other boxes without an OK
    // button are rejected, as Escape does.
    void press_in_boxes(const QString &button_text) { m_button_to_press = button_text; }

    QList<Answer> answers() const { return m_answers; }
    QStringList texts() const;

private:
    void poll();

    QTimer m_timer;
    QList<Answer> m_answers;
    std::function<void(QWidget *)> m_dialog_handler;
    QString m_button_to_press;
    QPointer<QWidget> m_last_dialog;
    int m_limit;
    int m_elapsed_ms = 0;
    int m_timeout_ms;
};
