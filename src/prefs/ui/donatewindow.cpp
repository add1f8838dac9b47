/*
 * Builds a small dialog with one radio button per donation service, the first one ticked. On 确定 it
 * opens the ticked service's page through the shell and then tells the user how that went. The
 * constructor and donate() share one static service table, so a button's index in m_options is
 * also its service's index. 关闭 only rejects the dialog.
 */
#include "donatewindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pw::prefs {

// The list is built on the first call and kept for the life of the program. Its order is the order
// of the buttons, and index 0 is the one ticked by default.
const QList<DonateWindow::Service>& DonateWindow::services() {
    static const QList<Service> list = {
        {"PayPal", "https://pathwick.org/donate/paypal/"},
        {"支付宝", "https://pathwick.org/donate/alipay/"},
        {"微信支付", "https://pathwick.org/donate/wechat/"},
    };
    return list;
}

DonateWindow::DonateWindow(common::UserPrompts& prompts, common::Shell& shell, QWidget* owner)
    : QDialog(owner), m_prompts(prompts), m_shell(shell) {
    setObjectName(QStringLiteral("frmDonate"));
    setWindowTitle(QStringLiteral("软件捐助"));
    auto* layout = new QVBoxLayout(this);
    auto* text =
        new QLabel(QStringLiteral("Pathwick 是免费软件,您可以自由地使用和传播它.\n"
                                  "如果您觉得它对您有帮助,欢迎通过下面的方式捐助作者,支持软件继续开发:"),
                   this);
    text->setObjectName(QStringLiteral("lblDonateInfo"));
    text->setWordWrap(true);
    layout->addWidget(text);
    for (int i = 0; i < services().size(); ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(services().at(i).name), this);
        // The object names run obDonate0, obDonate1 and so on, in table order.
        option->setObjectName(QStringLiteral("obDonate%1").arg(i));
        option->setChecked(i == 0);
        m_options.append(option);
        layout->addWidget(option);
    }
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(ok, &QPushButton::clicked, this, &DonateWindow::donate);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

// Acts on the first ticked button only and returns after it. The dialog stays open either way, so
// the user may pick another service or close it.
void DonateWindow::donate() {
    for (int i = 0; i < m_options.size(); ++i) {
        if (!m_options.at(i)->isChecked())
            continue;
        const QString address = QString::fromLatin1(services().at(i).address);
        // Thanks only for a page that opened; without a browser the user gets the address.
        if (m_shell.openDocument(address))
            m_prompts.message(QStringLiteral("软件捐助"), QStringLiteral("感谢您的捐助!"),
                              common::MessageIcon::Information);
        else
            m_prompts.message(QStringLiteral("软件捐助"),
                              QStringLiteral("无法打开捐助页面,请在浏览器中访问:\n") + address,
                              common::MessageIcon::Warning);
        return;
    }
}

} // namespace pw::prefs
