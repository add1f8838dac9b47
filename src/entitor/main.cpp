#include "codepage.h"
#include "converterwindow.h"
#include "qtprompts.h"
#include "qtshell.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    entitor::QtPrompts prompts;
    entitor::QtShell shell;
    entitor::ConverterWindow window(QCoreApplication::applicationDirPath(), entitor::systemCodePage(),
                                    prompts, shell);
    prompts.setParentWidget(&window);
    window.show();
    return app.exec();
}
