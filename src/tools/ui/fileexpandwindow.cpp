/*
 * Expands one compressed file to a chosen target as a background job, from a small fixed-size
 * window. Each path has its own row: index 0 is the source and index 1 the target. Each row's
 * browse button fills it through setPath, which keeps the real path and shows a readable form.
 * start checks both paths, disables the buttons and runs expandFile on a job with its cancel flag.
 * When the job ends, it re-enables the buttons and reports success or the error, unless the job
 * was cancelled.
 */
#include "tools/ui/fileexpandwindow.h"

#include "common/filenames.h"
#include "common/prompts.h"
#include "tools/fileexpansion.h"
#include "tools/ui/toolwindowsupport.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pw::tools {

namespace {
const QString kTitle = QStringLiteral("展开文件");
}

FileExpandWindow::FileExpandWindow(common::UserPrompts& prompts, core::ProgressBox& box,
                                   const QString& source, QWidget* owner)
    : JobToolWindow(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint),
      m_prompts(prompts), m_box(box) {
    setObjectName(QStringLiteral("frmFileExpand"));
    setWindowTitle(QStringLiteral("系统文件展开"));

    auto* fraFile = new QGroupBox(QStringLiteral("文件"), this);
    auto* grid = new QGridLayout(fraFile);
    const QString labels[2] = {QStringLiteral("压缩文件:"), QStringLiteral("展开文件:")};
    for (int i = 0; i < 2; ++i) {
        m_txtFile[i] = new QLineEdit(fraFile);
        m_txtFile[i]->setObjectName(QStringLiteral("txtFile%1").arg(i));
        m_txtFile[i]->setReadOnly(true);
        // chopped(1) drops the label's trailing colon, so the box and its button are named after
        // the label text without it.
        m_txtFile[i]->setAccessibleName(labels[i].chopped(1));
        auto* cmdBrowse = new QPushButton(QStringLiteral(">>"), fraFile);
        cmdBrowse->setObjectName(QStringLiteral("cmdBrowse%1").arg(i));
        cmdBrowse->setAccessibleName(QStringLiteral("浏览") + labels[i].chopped(1));
        cmdBrowse->setAutoDefault(false);
        grid->addWidget(new QLabel(labels[i], fraFile), i, 0);
        grid->addWidget(m_txtFile[i], i, 1);
        grid->addWidget(cmdBrowse, i, 2);
        m_cmdBrowse[i] = cmdBrowse;
        // i is captured by value, so each button browses its own row.
        connect(cmdBrowse, &QPushButton::clicked, this, [this, i] { browse(i); });
    }
    // A source passed in shows at once. The target row starts empty, so start refuses until a
    // target is chosen.
    setPath(0, source);

    m_cmdStart = new QPushButton(QStringLiteral("展开(&S)"), this);
    m_cmdStart->setObjectName(QStringLiteral("cmdStart"));
    m_cmdStart->setDefault(true);
    auto* cmdCancel = new QPushButton(QStringLiteral("关闭(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdStart);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraFile);
    layout->addLayout(buttons);

    connect(m_cmdStart, &QPushButton::clicked, this, &FileExpandWindow::start);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The size is fixed at 460 by 150 or more, if the layout's hint asks for more.
    setFixedSize(sizeHint().expandedTo(QSize(460, 150)));
}

void FileExpandWindow::browse(int index) {
    common::FileDialogRequest request;
    request.title = QStringLiteral("选择文件");
    QString path;
    // The source picker opens an existing file, and the target picker asks for a save name.
    if (index == 0) {
        request.filter = QStringLiteral("*.dl_;*.ex_;*.sy_;*.in_|*.dl_;*.ex_;*.sy_;*.in_|*.*_|*.*_|*.*|*.*");
        path = m_prompts.openFileName(request);
    } else {
        request.filter = QStringLiteral("*.*|*.*");
        path = m_prompts.saveFileName(request);
    }
    // An empty answer leaves the row as it was.
    if (!path.isEmpty())
        setPath(index, path);
}

// The boxes show the names readably; the paths themselves are kept for the expansion.
void FileExpandWindow::setPath(int index, const QString& path) {
    m_paths[index] = path;
    m_txtFile[index]->setText(common::shownText(path));
}

void FileExpandWindow::start() {
    const QString source = m_paths[0];
    const QString target = m_paths[1];
    if (source.isEmpty() || target.isEmpty()) {
        m_prompts.message(kTitle, QStringLiteral("请选择一个文件!"), common::MessageIcon::Warning);
        return;
    }
    // The window stays open for the result; its close and Esc cancel the work instead.
    const auto setBusy = [this](bool busy) {
        for (QPushButton* button : {m_cmdStart, m_cmdBrowse[0], m_cmdBrowse[1]})
            button->setEnabled(!busy);
    };
    setBusy(true);
    // The shared pointer keeps the result alive for both callbacks after start returns. The worker
    // writes it, and the finishing callback reads it.
    auto result = std::make_shared<ExpandResult>();
    m_job = startToolJob(
        this, m_box, m_prompts,
        [source, target, result](core::JobContext& job) {
            job.progress.show(QStringLiteral("正在展开文件..."), kTitle);
            *result = expandFile(source, target, job.cancelFlag());
            job.progress.close();
        },
        [this, result, setBusy] {
            setBusy(false);
            // A cancelled job ends quietly: the buttons come back, but no message is shown.
            if (result->cancelled)
                return;
            if (result->ok)
                m_prompts.message(kTitle, QStringLiteral("展开完成!"), common::MessageIcon::Information);
            else
                m_prompts.message(QStringLiteral("错误"), QStringLiteral("展开文件失败!\r\n") + result->error,
                                  common::MessageIcon::Critical);
        });
}

} // namespace pw::tools
