#include "message_box.h"
#include "vesk_finder.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("vesk-finder"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));
    // Lets the desktop match the window to its launcher entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("vesk-finder"));

    // --version is answered before the window system is reached, so it works without a
    // display. Every other argument is left to QApplication, as before: the window takes none.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // Qt's own single-dash options (-reverse, -platform) must not read as bundled -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption version_option = parser.addVersionOption();
    parser.parse(arguments);
    if (parser.isSet(version_option))
        parser.showVersion();

    QApplication application(argc, argv);
    install_credential_warning_box();
    VESK_Finder window;
    window.show();
    return application.exec();
}
