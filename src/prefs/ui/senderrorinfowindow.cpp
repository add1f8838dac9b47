/*
 * Shows a fixed-size dialog after an improper exit that explains what to do, links to the system
 * log and collects the user's description in a plain text box. The "发送" button passes that text to
 * mailLink and hands the resulting mailto address to the shell, and clicking the log link hands
 * the shell the log path. The dialog stays open after sending; only the close button or the
 * window's close box rejects it.
 */
#include "senderrorinfowindow.h"

#include "core/productinfo.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace pw::prefs {

// Static, so the link can be built without a window. toPercentEncoding works on the UTF-8 bytes of
// each text and yields only ASCII, so fromLatin1 loses nothing from either the fixed subject or
// the description.
QString SendErrorInfoWindow::mailLink(const QString& description) {
    // The description is the user's free text: it is percent-encoded so that an "&" or
    // "#" in it cannot cut the mail short or add fields to it.
    return QStringLiteral("mailto:") + QString::fromLatin1(core::kAuthorMailAddress) +
           QStringLiteral("?subject=") +
           QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("软件错误"))) +
           QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(description));
}

SendErrorInfoWindow::SendErrorInfoWindow(QString systemLogPath, common::Shell& shell, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_systemLogPath(std::move(systemLogPath)), m_shell(shell) {
    setObjectName(QStringLiteral("frmSendErrorInfo"));
    setWindowTitle(QStringLiteral("上次没有正确关闭"));

    auto* layout = new QVBoxLayout(this);
    const QStringList lines = {
        QStringLiteral("Pathwick 检测到您上次没有正确关闭软件..."),
        QStringLiteral("可能是软件上次执行任务时发生了错误,并被强行关闭."),
        QStringLiteral("为了让我们做得更好,请您帮助我们:"),
        QStringLiteral("1.请在下面叙述您上次发生错误时执行的任务及错误原因;"),
        QStringLiteral("2.点击\"发送\"按钮启动您的邮箱软件;"),
        QStringLiteral("3.将 Pathwick 记录下的系统日志粘贴在邮件末尾;"),
        QStringLiteral("4.发送邮件."),
    };
    for (int i = 0; i < lines.size(); ++i) {
        auto* label = new QLabel(lines.at(i), this);
        label->setObjectName(QStringLiteral("lblInfo%1").arg(i));
        // Index 5 is the sixth line, the step asking for the log to be pasted, and it is the only
        // one shown in red.
        if (i == 5)
            label->setStyleSheet(QStringLiteral("color: red;"));
        layout->addWidget(label);
    }

    auto* link =
        new QLabel(QStringLiteral("<a href=\"log\" style=\"color: blue;\">点击这里查看日志</a>"), this);
    link->setObjectName(QStringLiteral("lblViewLog"));
    link->setCursor(Qt::PointingHandCursor);
    // The href text is never read: any activation of the link opens whatever path the dialog was
    // given.
    connect(link, &QLabel::linkActivated, this, [this] { m_shell.openDocument(m_systemLogPath); });
    layout->addWidget(link);

    m_txtErrorInfo = new QPlainTextEdit(this);
    m_txtErrorInfo->setObjectName(QStringLiteral("txtErrorInfo"));
    m_txtErrorInfo->setAccessibleName(QStringLiteral("错误信息"));
    m_txtErrorInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtErrorInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtErrorInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_txtErrorInfo);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* send = new QPushButton(QStringLiteral("发送(&S)"), this);
    send->setObjectName(QStringLiteral("cmdSend"));
    send->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(send);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(send, &QPushButton::clicked, this, &SendErrorInfoWindow::send);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The size is the layout's hint, raised to at least 460×420 in each direction, and then
    // frozen.
    setFixedSize(sizeHint().expandedTo(QSize(460, 420)));
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Centres the dialog on the primary screen's free area. For example, a 1920×1040 area at the
    // origin has its centre at (959, 519), and a 460×420 dialog has its centre at (229, 209), so
    // the dialog moves to (730, 310).
    move(screen.center() - rect().center());
}

void SendErrorInfoWindow::send() {
    // The text is read when the button is clicked, so whatever is typed up to then goes into the
    // mail body.
    m_shell.openDocument(mailLink(m_txtErrorInfo->toPlainText()));
}

} // namespace pw::prefs
