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

    // --help and --version are answered before the window system is reached, so they work
    // without a display. Every other argument is left to QApplication: the window takes none.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds the maker's serial-device servers on the local network segment "
                       "and changes their settings, in a window. See man vesk-finder."));
    // Qt's own single-dash options (-reverse, -platform) must not read as bundled -v or -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption(): its --help-all is answered only by process(), which would refuse
    // the toolkit's options.
    const QCommandLineOption help_option({ QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("Displays help on commandline options."));
    parser.addOption(help_option);
    const QCommandLineOption version_option = parser.addVersionOption();
    parser.parse(arguments);
    if (parser.isSet(help_option)) {
        // Names the program in the usage line; needs no display.
        const QCoreApplication without_display(argc, argv);
        parser.showHelp(0);
    }
    if (parser.isSet(version_option))
        parser.showVersion();

    QApplication application(argc, argv);
    install_credential_warning_box();
    VESK_Finder window;
    window.show();
    return application.exec();
}
