#include "converterwindow.h"

#include "common/codepage.h"
#include "common/ui/qtprompts.h"
#include "common/ui/qtshell.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    pw::common::QtPrompts prompts;
    pw::common::QtShell shell;
    entitor::ConverterWindow window(QCoreApplication::applicationDirPath(), pw::common::CodePage::system(),
                                    prompts, shell);
    prompts.setOwner(&window);
    window.show();
    return app.exec();
}
