/*
 * Lets the user pick a picture file, shows a preview of it and converts it into the format chosen
 * in the combo, with a quality bar for JPEG and JPEG 2000 and compression choices for TIFF.
 * Browsing calls setSource, whose text change reaches sourceChanged, and that starts a background
 * load whose completion sets the preview. Start runs convert, which asks for a target and runs
 * load and save in a second job, then finishConversion reports the outcome. Each job hands its
 * result to its completion lambda through a shared struct, and m_source is checked again on
 * completion so that a result for an older file is dropped.
 */
#include "tools/pictures/ui/pictopicwindow.h"

#include "common/filenames.h"
#include "common/prompts.h"
#include "core/logwriter.h"
#include "history/undohistory.h"
#include "tools/ui/toolwindowsupport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pw::tools {

namespace {
// One title serves the window, every message box and the progress caption.
const QString kTitle = QStringLiteral("图片格式转换");
// The preview label is fixed at this size, and the same box is passed to Picture::preview, so the
// preview always fits inside the label.
constexpr QSize kViewSize(240, 240);
} // namespace

PicToPicWindow::PicToPicWindow(common::UserPrompts& prompts, core::ProgressBox& box,
                               const core::LogWriter& log, QWidget* owner)
    : JobToolWindow(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint),
      m_prompts(prompts), m_box(box), m_log(log) {
    setObjectName(QStringLiteral("frmPicToPic"));
    setWindowTitle(kTitle);

    m_txtFile = new QLineEdit(this);
    m_txtFile->setObjectName(QStringLiteral("txtFile"));
    m_txtFile->setAccessibleName(QStringLiteral("源文件"));
    // The box only shows the readable form from shownText, while m_source keeps the real path, so
    // typing in the box can never change the file that is read.
    m_txtFile->setReadOnly(true);
    auto* cmdBrowse = new QPushButton(QStringLiteral(">>"), this);
    // setBusy in convert finds this button by its object name, so renaming it would leave Browse
    // enabled during a conversion.
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setAccessibleName(QStringLiteral("浏览源文件"));
    cmdBrowse->setAutoDefault(false);
    m_comboFormat = new QComboBox(this);
    m_comboFormat->setObjectName(QStringLiteral("comboFormat"));
    m_comboFormat->setAccessibleName(QStringLiteral("目标格式"));
    // Row numbers are cast straight to PictureFormat in options() and formatChosen, so the name
    // list must keep the enum's order.
    m_comboFormat->addItems(pictureFormatNames());

    m_frameTIFF = new QGroupBox(this);
    m_frameTIFF->setObjectName(QStringLiteral("frameTIFF"));
    auto* tiffLayout = new QVBoxLayout(m_frameTIFF);
    // Index i becomes TiffCompression(i) in options(), so these captions must stay in the order
    // None, Lzw, Rle, Ccitt3, Ccitt4.
    const char* captions[5] = {"没有压缩(&N)", "LZW 压缩(&L)", "RLE 压缩 (1bpp)(&R)",
                               "CCITT3 压缩 (1bpp)(&T)", "CCITT4 压缩 (1bpp)(&F)"};
    for (int i = 0; i < 5; ++i) {
        m_tiffOption[i] = new QRadioButton(QString::fromUtf8(captions[i]), m_frameTIFF);
        m_tiffOption[i]->setObjectName(QStringLiteral("TIFFOption%1").arg(i));
        tiffLayout->addWidget(m_tiffOption[i]);
    }
    m_frameJPEG = new QGroupBox(this);
    m_frameJPEG->setObjectName(QStringLiteral("frameJPEG"));
    m_hscrollValue = new QScrollBar(Qt::Horizontal, m_frameJPEG);
    m_hscrollValue->setObjectName(QStringLiteral("HScrollValue"));
    m_hscrollValue->setRange(0, 100);
    m_hscrollValue->setValue(75);
    m_labelValue = new QLabel(QStringLiteral("---"), m_frameJPEG);
    m_labelValue->setObjectName(QStringLiteral("LabelValue"));
    auto* jpegLayout = new QHBoxLayout(m_frameJPEG);
    jpegLayout->addWidget(new QLabel(QStringLiteral("质量:"), m_frameJPEG));
    jpegLayout->addWidget(m_hscrollValue, 1);
    jpegLayout->addWidget(m_labelValue);

    m_imageView = new QLabel(this);
    m_imageView->setObjectName(QStringLiteral("ImageView"));
    m_imageView->setFixedSize(kViewSize);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setAutoFillBackground(true);
    m_imageView->setBackgroundRole(QPalette::Button);

    auto* cmdStart = new QPushButton(QStringLiteral("转换(&S)"), this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setDefault(true);
    auto* cmdCancel = new QPushButton(QStringLiteral("关闭(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("源文件:"), this), 0, 0);
    grid->addWidget(m_txtFile, 0, 1);
    grid->addWidget(cmdBrowse, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("转换为:"), this), 1, 0);
    grid->addWidget(m_comboFormat, 1, 1, 1, 2);
    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addWidget(m_frameTIFF);
    left->addWidget(m_frameJPEG);
    left->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdCancel);
    left->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(m_imageView);

    // The handler reads m_source rather than the box text, because the box holds only the readable
    // form of the path.
    connect(m_txtFile, &QLineEdit::textChanged, this, [this] { sourceChanged(m_source); });
    connect(m_comboFormat, &QComboBox::currentIndexChanged, this, &PicToPicWindow::formatChosen);
    connect(m_hscrollValue, &QScrollBar::valueChanged, this,
            [this](int value) { m_labelValue->setText(QString::number(value)); });
    connect(cmdStart, &QPushButton::clicked, this, &PicToPicWindow::convert);
    // Close goes through reject just as Esc does, so during a conversion it cancels the job
    // instead of closing.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdBrowse, &QPushButton::clicked, this, [this] {
        common::FileDialogRequest request;
        request.title = QStringLiteral("打开图像文件");
        request.filter = QStringLiteral(
            "全部格式|*.bmp;*.dib;*.emf;*.gif;*.png;*.ico;*.jpg;*.jpe;*.jpeg;*.tif;*.tiff;*.cpt;*.wmf;*.ani;*"
            ".cur;"
            "*.jp2;*.jpc;*.j2k;*.tga;*.pcx;*.ras|位图文件 (*.bmp;*.dib)|*.bmp;*.dib|GIF (*.gif)|*.gif|PNG "
            "(*.png)|*.png|JPEG (*.jpg;*jpe;*.jpeg)|*.jpg;*.jpe;*.jpeg|JPEG 2000 "
            "(*.jp2;*.jpc;*.j2k)|*.jp2;*.jpc;*.j2k|TGA (*.tga)|*.tga|PCX (*.pcx)|*.pcx|RAS "
            "(*.ras)|*.ras|TIFF "
            "(*.tif,*.tiff,*.cpt)|*.tif;*.tiff;*.cpt|图像元 (*.wmf;*emf)|*.wmf;*emf|图标文件 "
            "(*.ico;*.ani;*.cur)|*.ico;*.ani;*.cur|所有文件 (*.*)|*.*");
        // An empty path means the dialog was dismissed, and the current source stays as it was.
        const QString path = m_prompts.openFileName(request);
        if (!path.isEmpty())
            setSource(path);
    });

    formatChosen(0);
    setFixedSize(sizeHint().expandedTo(QSize(560, 300)));
}

PicToPicWindow::~PicToPicWindow() = default;

// The box shows the name readably; the path itself is kept for reading the picture.
void PicToPicWindow::setSource(const QString& path) {
    const bool same = m_source == path;
    m_source = path;
    if (same)
        sourceChanged(path);
    else
        m_txtFile->setText(common::shownText(path));
}

ConversionOptions PicToPicWindow::options() const {
    ConversionOptions options;
    // qMax turns the index -1 of an empty combo into 0, which is Bmp.
    options.format = PictureFormat(qMax(0, m_comboFormat->currentIndex()));
    options.quality = m_hscrollValue->value();
    // Radio buttons that share a parent are exclusive, so at most one is checked; if none is, as
    // before TIFF was ever chosen, compression stays None.
    for (int i = 0; i < 5; ++i) {
        if (m_tiffOption[i]->isChecked())
            options.compression = TiffCompression(i);
    }
    return options;
}

void PicToPicWindow::sourceChanged(const QString& path) {
    if (path.isEmpty())
        return;
    // A large picture loads beside the window; one chosen meanwhile takes its place.
    if (m_loading && !m_loading->isFinished())
        m_loading->cancel();
    struct Loaded {
        bool ok = false;
        bool cancelled = false;
        QImage preview;
    };
    // Shared ownership lets the worker lambda and the completion lambda reach the same result,
    // whichever of them runs last.
    auto loaded = std::make_shared<Loaded>();
    m_loading = startToolJob(
        this, m_box, m_prompts,
        [path, loaded](core::JobContext& job) {
            QString error;
            const std::unique_ptr<Picture> picture = Picture::load(path, &error, job.cancelFlag());
            if (picture) {
                loaded->ok = true;
                // The preview is scaled on the worker, so only the small image comes back to the
                // window and the full picture is freed with the job.
                loaded->preview = picture->preview(kViewSize);
            }
            loaded->cancelled = job.isCancelled();
        },
        [this, path, loaded] {
            // If m_source changed meanwhile, this result is for an older file and must not replace
            // the newer preview or clear the newer path.
            if (m_source != path || loaded->cancelled)
                return;
            if (!loaded->ok) {
                m_imageView->clear();
                m_prompts.message(kTitle, QStringLiteral("不支持这个格式文件."),
                                  common::MessageIcon::Warning);
                // m_source is cleared before the box, so the textChanged fired by clear() reaches
                // sourceChanged with an empty path and returns at once.
                m_source.clear();
                m_txtFile->clear();
                return;
            }
            m_imageView->setPixmap(QPixmap::fromImage(loaded->preview));
        });
}

// Both frames are first reset to disabled, then at most one is enabled again. For example, row 3
// is Jpeg and enables the quality frame, and J2k shares that frame. Each time TIFF is chosen, the
// compression resets to none.
void PicToPicWindow::formatChosen(int row) {
    m_frameJPEG->setEnabled(false);
    m_frameTIFF->setEnabled(false);
    m_frameJPEG->setTitle(QStringLiteral("JPEG 选项(不可用)"));
    m_frameTIFF->setTitle(QStringLiteral("TIFF 选项(不可用)"));
    const auto format = PictureFormat(row);
    if (format == PictureFormat::Jpeg || format == PictureFormat::J2k) {
        m_frameJPEG->setEnabled(true);
        m_frameJPEG->setTitle(QStringLiteral("JPEG 选项"));
    } else if (format == PictureFormat::Tiff) {
        m_frameTIFF->setEnabled(true);
        m_frameTIFF->setTitle(QStringLiteral("TIFF 选项"));
        m_tiffOption[0]->setChecked(true);
    }
}

void PicToPicWindow::convert() {
    const QString name = m_comboFormat->currentText().toLower();
    common::FileDialogRequest request;
    request.title = QStringLiteral("保存文件");
    // The lowercased combo text becomes the extension, for example "PNG" gives the filter
    // "*.png|*.png".
    request.filter = QStringLiteral("*.%1|*.%1").arg(name);
    const QString target = m_prompts.saveFileName(request);
    if (target.isEmpty())
        return;
    // The path is copied now, so the worker converts the file that was current at Start even if
    // another one is chosen later.
    const QString source = m_source;
    if (source.isEmpty()) {
        m_prompts.message(kTitle, QStringLiteral("请选择一个文件!"), common::MessageIcon::Warning);
        return;
    }
    // The source is read again: it may have changed since it was shown.
    struct Outcome {
        bool loaded = false;
        bool saved = false;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    // The options are read from the widgets on this thread before the job starts; the worker never
    // touches a widget.
    const ConversionOptions chosen = options();
    // The window stays open for the result; its close and Esc cancel the work instead.
    const auto setBusy = [this](bool busy) {
        // Both buttons are local to the constructor and are found here by their object names.
        for (const char* name : {"cmdStart", "cmdBrowse"})
            if (auto* button = findChild<QPushButton*>(QString::fromLatin1(name)))
                button->setEnabled(!busy);
    };
    setBusy(true);
    m_job = startToolJob(
        this, m_box, m_prompts,
        [source, target, chosen, outcome](core::JobContext& job) {
            job.progress.show(QStringLiteral("正在转换图片..."), kTitle);
            // A load failure and a save failure write to the same error text.
            const std::unique_ptr<Picture> picture = Picture::load(source, &outcome->error, job.cancelFlag());
            outcome->loaded = picture != nullptr;
            if (picture) {
                history::CommandRecord record(QStringLiteral("图片格式转换"));
                outcome->saved = history::recordedMaking(record, target, source, [&] {
                    return picture->save(target, chosen, &outcome->error, job.cancelFlag());
                });
            }
            // The progress box closes on every path, including a failed load, because the worker
            // has no early return.
            job.progress.close();
        },
        [this, outcome, setBusy] {
            // The buttons are enabled again before the result is reported, so the window is usable
            // behind the message box.
            setBusy(false);
            finishConversion(outcome->loaded, outcome->saved, outcome->error);
        });
}

void PicToPicWindow::finishConversion(bool loaded, bool saved, const QString& error) {
    // Cancel is checked first, because a cancelled load also leaves loaded false and would
    // otherwise be reported as an unsupported file.
    if (m_job && m_job->isCancelled()) {
        m_log.write(QStringLiteral("取消 图片格式转换"), core::LogKind::FileOperation);
        return;
    }
    if (!loaded) {
        m_prompts.message(kTitle, QStringLiteral("不支持这个文件!"), common::MessageIcon::Warning);
        return;
    }
    if (saved) {
        m_prompts.message(kTitle, QStringLiteral("转换成功!"), common::MessageIcon::Information);
        m_log.write(QStringLiteral("完成 图片格式转换"), core::LogKind::FileOperation);
        return;
    }
    m_prompts.message(kTitle, QStringLiteral("转换失败!\r\n") + error, common::MessageIcon::Critical);
    m_log.write(QStringLiteral("失败 图片格式转换"), core::LogKind::FileOperation);
    // The failure is written under both log kinds, and the error text goes only to the message
    // box.
    m_log.write(QStringLiteral("失败 图片格式转换"), core::LogKind::Software);
}

void PicToPicWindow::reject() {
    // When a conversion is running it is cancelled and the window stays open; closing goes ahead
    // only when there is none.
    if (cancelInsteadOfClosing(m_job))
        return;
    // The picture still loading is not waited for.
    if (m_loading)
        m_loading->cancel();
    QDialog::reject();
}

} // namespace pw::tools
