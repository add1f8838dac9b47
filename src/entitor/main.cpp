/*
 * Starts Entitor. Program options are answered first, then the Qt application is built,
 * translations and screen and focus settings are installed, and the converter window is shown. The
 * window gets the system code page and Qt-backed prompts and shell.
 */
#include "converterwindow.h"

#include "common/codepage.h"
#include "common/programoptions.h"
#include "common/ui/buttonfocus.h"
#include "common/ui/qtprompts.h"
#include "common/ui/qtshell.h"
#include "common/ui/qttranslations.h"
#include "common/ui/screenfit.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[]) {
    // Takes the locale from the environment before anything else runs, so C library conversions
    // follow the user's settings.
    std::setlocale(LC_ALL, "");
    const int optionsExit = pw::common::answerProgramOptions(
        argc, argv,
        {QStringLiteral("entitor"), QStringLiteral("Entitor 1.1 (Build %1)").arg(PW_BUILD_NUMBER), QString(),
         QStringLiteral("Entitor:把文本转换成 HTML 十进制字符引用,可生成网页或邮件链接。")});
    // A result of zero or more means the options were fully handled, and that result is the exit
    // code; a negative one goes on to open the window.
    if (optionsExit >= 0)
        return optionsExit;
    QApplication app(argc, argv);
    pw::common::installQtTranslations(app);
    pw::common::fitWindowsToScreen();
    pw::common::showButtonFocus();
    pw::common::QtPrompts prompts;
    pw::common::QtShell shell;
    entitor::ConverterWindow window(QCoreApplication::applicationDirPath(), pw::common::CodePage::system(),
                                    prompts, shell);
    // The prompts get the window as owner only once it exists, since the window is built holding a
    // reference to them.
    prompts.setOwner(&window);
    window.show();
    return app.exec();
}
