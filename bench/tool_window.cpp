// The tool's window started exactly as app/main.cpp starts it, with the first-frame probe
// as its application object.
#include "first_frame.h"

#include "message_box.h"
#include "vesk_finder.h"

int main(int argc, char **argv)
{
    First_frame_application application(argc, argv);
    install_credential_warning_box();
    VESK_Finder window;
    application.watch(&window);
    window.show();
    return application.exec();
}
