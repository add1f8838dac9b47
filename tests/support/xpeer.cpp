// Another X program offering files, for the end-to-end scripts: it puts paths on the
// clipboard as a file manager does, or drags them as a file manager does, so that the program
// under test receives them from a separate X client through the real protocols.
//
//   pw_xpeer clipboard copy|cut PATH...
//       offers the paths (text/uri-list, x-special/gnome-copied-files, text/plain) and stays
//       the clipboard's owner; prints "offered" once it owns it, and ends when another
//       program takes the clipboard over.
//   pw_xpeer drag X Y PATH...
//       shows a small window titled "pw_xpeer drag" at X,Y; a mouse press in it starts a drag
//       of the paths (copy, move or link offered, copy proposed). Prints "shown" once the
//       window is on screen, "accepted ACTION" each time a target takes the drag, and
//       "dropped ACTION" (or "dropped none") when it ends; it stays to hand over the data
//       until it is ended.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

void say(const char* line, const char* detail = nullptr) {
    std::printf(detail ? "%s %s\n" : "%s\n", line, detail);
    std::fflush(stdout);
}

const char* actionName(Qt::DropAction action) {
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    default:
        return "none";
    }
}

// The URIs of the paths' exact bytes, one per line as text/uri-list wants them.
QByteArray uriLines(char** paths, int count, const char* lineEnd) {
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "file://" + QByteArray(paths[i]).toPercentEncoding("/") + lineEnd;
    return lines;
}

QMimeData* offered(char** paths, int count, bool cut) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QByteArray& line : uriLines(paths, count, "\n").split('\n'))
        if (!line.isEmpty())
            urls << QUrl::fromEncoded(line, QUrl::StrictMode);
    data->setUrls(urls);
    QByteArray gnome = cut ? "cut" : "copy";
    const QByteArray uris = uriLines(paths, count, "\n");
    gnome += '\n' + uris.chopped(1);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    QByteArray plain;
    for (int i = 0; i < count; ++i)
        plain += QByteArray(paths[i]) + (i + 1 < count ? "\n" : "");
    data->setData(QStringLiteral("text/plain"), plain);
    return data;
}

class DragSource : public QWidget {
public:
    DragSource(char** paths, int count) : m_paths(paths), m_count(count) {
        setWindowTitle(QStringLiteral("pw_xpeer drag"));
    }

protected:
    void showEvent(QShowEvent*) override {
        QTimer::singleShot(0, this, [] { say("shown"); });
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || m_started)
            return;
        m_started = true;
        auto* drag = new QDrag(this);
        drag->setMimeData(offered(m_paths, m_count, false));
        QObject::connect(drag, &QDrag::actionChanged, this,
                         [](Qt::DropAction action) { say("accepted", actionName(action)); });
        const Qt::DropAction done =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        say("dropped", actionName(done));
        // The target asks for the data only after the drop has returned here, so the program
        // stays until it is ended, as a file manager's window would.
    }

private:
    char** m_paths;
    int m_count;
    bool m_started = false;
};

int usage() {
    std::fprintf(stderr, "usage: pw_xpeer clipboard copy|cut PATH... | pw_xpeer drag X Y PATH...\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "clipboard") == 0) {
        const bool cut = std::strcmp(argv[2], "cut") == 0;
        if (!cut && std::strcmp(argv[2], "copy") != 0)
            return usage();
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->setMimeData(offered(argv + 3, argc - 3, cut));
        // Owning the clipboard is settled with the server; say so only once it is.
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [poll, clipboard] {
            if (!clipboard->ownsClipboard())
                return;
            poll->stop();
            say("offered");
            QObject::connect(clipboard, &QClipboard::dataChanged, qApp, [clipboard] {
                if (!clipboard->ownsClipboard())
                    QCoreApplication::quit();
            });
        });
        poll->start(10);
        return app.exec();
    }
    if (argc >= 5 && std::strcmp(argv[1], "drag") == 0) {
        DragSource source(argv + 4, argc - 4);
        source.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), 120, 60);
        source.show();
        return app.exec();
    }
    return usage();
}
