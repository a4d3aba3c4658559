/*
 * Polls every 10 ms for the application's active modal widget. A message box is recorded, then
 * either the button named by press_in_boxes is clicked, or Ok, or the box is rejected. Any other
 * modal widget goes once to the dialog handler, or is rejected. Polling stops after `limit`
 * recorded boxes or once `timeout_ms` has passed.
 */
#include "modal_box_answerer.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Also the amount added to the elapsed time on each tick, so the default 30000 ms timeout means
// 3000 ticks.
constexpr int poll_interval_ms = 10;
}

Modal_box_answerer::Modal_box_answerer(int limit, int timeout_ms)
    : m_limit(limit)
    , m_timeout_ms(timeout_ms)
{
    m_timer.setInterval(poll_interval_ms);
    connect(&m_timer, &QTimer::timeout, this, &Modal_box_answerer::poll);
    m_timer.start();
}

void Modal_box_answerer::on_dialog(std::function<void(QWidget *)> handler)
{
    m_dialog_handler = std::move(handler);
}

QStringList Modal_box_answerer::texts() const
{
    QStringList result;
    for (const Answer &answer : m_answers)
        result << answer.text;
    return result;
}

void Modal_box_answerer::poll()
{
    // Elapsed time counts ticks times 10 ms, not measured time, so a late tick still counts as 10
    // ms.
    m_elapsed_ms += poll_interval_ms;
    if (m_elapsed_ms > m_timeout_ms || m_answers.size() >= m_limit) {
        m_timer.stop();
        return;
    }
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        m_answers.append({ box->windowTitle(), box->text(), box->informativeText(),
            int(box->icon()), int(box->buttons().size()) });
        for (QAbstractButton *button : box->buttons()) {
            if (!m_button_to_press.isEmpty() && button->text() == m_button_to_press) {
                button->click();
                return;
            }
        }
        // Without a matching button, Ok is clicked when the box has one; otherwise reject() closes
        // it as Escape would.
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        return;
    }
    // Stops the same dialog being handed over again on every tick while it stays open; QPointer
    // resets itself once the dialog is deleted.
    if (modal == m_last_dialog)
        return;
    m_last_dialog = modal;
    if (m_dialog_handler) {
        m_dialog_handler(modal);
    } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
        dialog->reject();
    }
}
