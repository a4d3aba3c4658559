// The tool's form with its style sheets taken out (CMake strips them from a copy of
// ui/vesk_finder.ui), set up as the tool's window sets up its form: how much of the
// tool's start-up the style sheets cost. Images, fonts and widgets stay as they are.
#include "first_frame.h"
#include "ui_vesk_finder.h"

#include <QHeaderView>
#include <QIcon>

int main(int argc, char **argv)
{
    First_frame_application application(argc, argv);
    QMainWindow window;
    Ui::VESK_Finder ui;
    ui.setupUi(&window);
    window.setFixedSize(667, 690);
    window.setFocusPolicy(Qt::NoFocus);
    window.setWindowTitle(QStringLiteral("VESK Finder"));
    window.setWindowIcon(QIcon(QStringLiteral(":/img/logos/icon_logo_Veskora.png")));
    ui.tableWidget_Devices->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui.tableWidget_Devices->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui.tableWidget_Devices->setSortingEnabled(true);
    // The controls that the tool's window disables until a device is clicked.
    for (QWidget *control :
        { static_cast<QWidget *>(ui.pushButton_Apply_IP),
            static_cast<QWidget *>(ui.pushButton_Apply_Name),
            static_cast<QWidget *>(ui.pushButton_Apply_Credentials),
            static_cast<QWidget *>(ui.pushButton_Device_Restart),
            static_cast<QWidget *>(ui.pushButton_Open_Device),
            static_cast<QWidget *>(ui.pushButton_Factory_Reset),
            static_cast<QWidget *>(ui.pushButton_Save_COM),
            static_cast<QWidget *>(ui.radioButton_DHCP),
            static_cast<QWidget *>(ui.radioButton_Static), static_cast<QWidget *>(ui.lineEdit_Name),
            static_cast<QWidget *>(ui.lineEdit_IPv4_Address),
            static_cast<QWidget *>(ui.lineEdit_Subnet_Mask),
            static_cast<QWidget *>(ui.lineEdit_Default_Gateway) })
        control->setEnabled(false);
    ui.label_Loading->hide();
    application.watch(&window);
    window.show();
    return application.exec();
}
