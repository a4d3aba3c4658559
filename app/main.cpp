#include "message_box.h"
#include "vesk_finder.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    install_credential_warning_box();
    VESK_Finder window;
    window.show();
    return application.exec();
}
