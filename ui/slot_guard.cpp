/*
 * Wraps a slot body so that any exception ends in a warning box.
 */
#include "slot_guard.h"

#include "message_box.h"

#include <QCoreApplication>

#include <exception>

void run_guarded(const std::function<void()> &body)
{
    try {
        body();
    } catch (const std::exception &error) {
        // what() is read as UTF-8 and placed in the message.
        show_message(QCoreApplication::translate("VESK_Finder", "The operation failed: %1")
                         .arg(QString::fromUtf8(error.what())),
            warning_message);
    } catch (...) {
        // A thrown value that is not a std::exception has no text to show.
        show_message(
            QCoreApplication::translate("VESK_Finder", "The operation failed."), warning_message);
    }
}
