#include "propertieswindow.h"

#include "../platform/filesystem.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace pw::core {

namespace {

QString permissionText(QFileDevice::Permissions p) {
    const auto bit = [&](QFileDevice::Permission flag, char c) { return QLatin1Char(p & flag ? c : '-'); };
    QString s;
    s += bit(QFileDevice::ReadOwner, 'r');
    s += bit(QFileDevice::WriteOwner, 'w');
    s += bit(QFileDevice::ExeOwner, 'x');
    s += bit(QFileDevice::ReadGroup, 'r');
    s += bit(QFileDevice::WriteGroup, 'w');
    s += bit(QFileDevice::ExeGroup, 'x');
    s += bit(QFileDevice::ReadOther, 'r');
    s += bit(QFileDevice::WriteOther, 'w');
    s += bit(QFileDevice::ExeOther, 'x');
    return s;
}

QString timeText(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

PropertiesWindow::PropertiesWindow(const QString& path, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmProperties"));
    const QFileInfo info(path);
    setWindowTitle(info.fileName().isEmpty() ? path : info.fileName() + QStringLiteral(" 属性"));

    auto* form = new QFormLayout;
    const auto row = [&](const QString& label, const QString& value) {
        auto* field = new QLabel(value);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, field);
    };
    const auto facts = platform::fileFacts(path);
    row(QStringLiteral("位置:"), info.absoluteFilePath());
    row(QStringLiteral("类型:"), facts ? facts->typeDescription : QString());
    const qint64 size = info.isDir() ? platform::folderSize(path) : info.size();
    row(QStringLiteral("大小:"), QLocale().toString(size) + QStringLiteral(" 字节"));
    if (facts) {
        row(QStringLiteral("创建时间:"), timeText(facts->created));
        row(QStringLiteral("修改时间:"), timeText(facts->modified));
        row(QStringLiteral("访问时间:"), timeText(facts->accessed));
    }
    row(QStringLiteral("权限:"), permissionText(info.permissions()));
    row(QStringLiteral("所有者:"), info.owner() + QLatin1Char(':') + info.group());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

} // namespace pw::core
