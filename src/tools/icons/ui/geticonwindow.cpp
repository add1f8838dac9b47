/*
 * Shows the icons of a program, library or icon file in a dialog, twenty to a page, and saves them
 * as .ico or .bmp files. The constructor builds five columns of four IconBox widgets, a page
 * scroll bar, the source line and a popup menu, then calls refresh, which reopens the source
 * through IconFile::open and hands over to drawPage. drawPage asks the IconFile only for the
 * groups of the shown page and renders each with iconPicture. Each box reports presses, double
 * clicks, right releases and focus changes back through callbacks, so m_currentBox records which
 * box the menu acts on. Saving one icon happens in the window itself; saving a page runs as a
 * window job with its own IconFile, and reject cancels that job instead of closing while it runs.
 */
#include "tools/icons/ui/geticonwindow.h"

#include "common/atomicfile.h"
#include "common/filenames.h"
#include "common/prompts.h"
#include "common/ui/colourcontrast.h"
#include "core/platform/filesystem.h"
#include "core/progressbox.h"
#include "core/ui/jobrunner.h"
#include "history/undohistory.h"

#include <QAction>
#include <QBuffer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pw::tools {

namespace {

// Every box's icon is scaled to this side by iconPicture; the box is 41 wide, so a 9-pixel strip
// of background stays at its right and bottom.
constexpr int kIconSize = 32;                // the system's icon size
constexpr int kBoxSize = 41;                 // 615 twips
const QColor kFocusColour(0xC0, 0xC0, 0xFF); // the light blue of a light palette
const QString kSaveTitle = QStringLiteral("保存图标");

// Encodes the image as BMP into a QBuffer over the returned array, so no file is involved;
// saveIcon writes these bytes when the chosen name ends in .bmp.
QByteArray bmpBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A box's colour while it has the focus: the light blue where the palette is light, the
// palette's own highlight where a light blue cell would glare out of a dark one.
QColor focusColour(const QPalette& palette) {
    return common::isDark(palette.color(QPalette::Base)) ? palette.color(QPalette::Highlight) : kFocusColour;
}

} // namespace

// One of the twenty boxes in the palette's base colour, another while it has the focus, the
// icon at its top left.
class IconBox : public QWidget {
public:
    // The four callbacks carry only the box's index back to the window, so the box knows nothing
    // of pages or icons and the window decides what each gesture means.
    IconBox(int index, GetIconWindow* window, std::function<void(int)> clicked,
            std::function<void(int)> doubleClicked, std::function<void(int, const QPoint&)> rightReleased,
            std::function<void(int, bool)> focus)
        : QWidget(window), m_index(index), m_clicked(std::move(clicked)),
          m_doubleClicked(std::move(doubleClicked)), m_rightReleased(std::move(rightReleased)),
          m_focus(std::move(focus)) {
        setObjectName(QStringLiteral("picIcon%1").arg(index));
        setAccessibleName(QStringLiteral("图标 %1").arg(index + 1));
        setFixedSize(kBoxSize, kBoxSize);
        // StrongFocus lets both Tab and a click give the box focus, and focus is what changes its
        // colour through the window's boxFocus.
        setFocusPolicy(Qt::StrongFocus);
    }

    // Set by drawPage for the page's entry; a null image draws the background alone.
    QImage icon;
    // Set by the window's boxFocus, not by the box itself, and read by shownColour on each paint.
    bool focused = false;

    QColor shownColour() const { return focused ? focusColour(palette()) : palette().color(QPalette::Base); }
    // Renders the whole box as a 41 × 41 RGB32 image: the background is filled first and the icon
    // is drawn over it at the top left, so its transparent parts show the background. paintEvent
    // passes the shown colour; boxPicture passes white for a BMP save.
    QImage picture(const QColor& background) const {
        QImage image(kBoxSize, kBoxSize, QImage::Format_RGB32);
        image.fill(background);
        QPainter painter(&image);
        if (!icon.isNull())
            painter.drawImage(0, 0, icon);
        return image;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, picture(shownColour()));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_clicked(m_index);
        // The base handler still runs after the index is reported, so the press keeps its default
        // handling.
        QWidget::mousePressEvent(event);
    }
    // The press that came before the double click has already set the current box; saveIcon is
    // handed the index directly.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_doubleClicked(m_index);
    }
    // The menu opens on the right button's release, not its press; the global position becomes the
    // menu's position.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton)
            m_rightReleased(m_index, event->globalPosition().toPoint());
    }
    void focusInEvent(QFocusEvent*) override { m_focus(m_index, true); }
    void focusOutEvent(QFocusEvent*) override { m_focus(m_index, false); }

private:
    int m_index;
    std::function<void(int)> m_clicked;
    std::function<void(int)> m_doubleClicked;
    std::function<void(int, const QPoint&)> m_rightReleased;
    std::function<void(int, bool)> m_focus;
};

// Picks the image with bestImageIndex. A PNG image goes to the reader as it is; any other image is
// a bare DIB, which is wrapped alone in a one-image .ico through icoFileBytes so the reader gets a
// complete file. If only a 48 × 48 image is present and size is 32, that image is decoded and
// smoothly scaled down to 32 × 32; the result is always premultiplied ARGB or null.
QImage iconPicture(const IconGroup& group, int size) {
    const int best = bestImageIndex(group, size);
    if (best < 0)
        return {};
    const IconImage& chosen = group.images.at(best);
    // Only the first four bytes are tested; any image not starting with them is taken as a DIB.
    QByteArray bytes = chosen.data.startsWith("\x89PNG") ? chosen.data : icoFileBytes(IconGroup{{chosen}});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, chosen.data.startsWith("\x89PNG") ? "png" : "ico");
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // The aspect ratio is ignored, so a non-square image is stretched to a square.
    if (image.size() != QSize(size, size))
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The flags give a tool window with only a title and a close button; the size is fixed once the
// first page has been drawn and the label holds its text.
GetIconWindow::GetIconWindow(common::UserPrompts& prompts, core::ProgressBox& progress, const QString& source,
                             QWidget* owner)
    : QDialog(owner,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_prompts(prompts), m_progress(progress) {
    setObjectName(QStringLiteral("frmGetIcon"));
    setWindowTitle(QStringLiteral("图标提取"));

    auto* fraIcons = new QGroupBox(QStringLiteral("图标列表"), this);
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    // Box b goes to row b % 4 and column b / 4: box 5 sits at row 1 of column 1 and box 19 at row
    // 3 of column 4.
    for (int b = 0; b < kBoxes; ++b) {
        m_boxes[b] = new IconBox(
            b, this, [this](int box) { boxClicked(box); }, [this](int box) { saveIcon(box); },
            [this](int box, const QPoint& at) {
                boxClicked(box);
                showMenu(at);
            },
            [this](int box, bool in) { boxFocus(box, in); });
        // The box was created with the window as its parent; it moves into the group box that
        // holds the grid.
        m_boxes[b]->setParent(fraIcons);
        grid->addWidget(m_boxes[b], b % 4, b / 4); // column by column
    }
    m_hsbIcons = new QScrollBar(Qt::Horizontal, fraIcons);
    m_hsbIcons->setObjectName(QStringLiteral("hsbIcons"));
    // The bar stays at a single disabled position until drawPage knows how many icons there are.
    m_hsbIcons->setRange(0, 0);
    m_hsbIcons->setEnabled(false);
    auto* iconsLayout = new QVBoxLayout(fraIcons);
    iconsLayout->addLayout(grid);
    iconsLayout->addWidget(m_hsbIcons);

    auto* fraSource = new QGroupBox(QStringLiteral("源文件"), this);
    m_txtFile = new QLineEdit(fraSource);
    m_txtFile->setObjectName(QStringLiteral("txtFile"));
    // The path changes only through the browse button, which goes through setSource.
    m_txtFile->setReadOnly(true);
    auto* cmdBrowse = new QPushButton(QStringLiteral(">>"), fraSource);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setAccessibleName(QStringLiteral("浏览源文件"));
    // Without auto-default, focusing the browse button does not take Enter away from 提取, the
    // dialog's default button.
    cmdBrowse->setAutoDefault(false);
    auto* sourceLayout = new QHBoxLayout(fraSource);
    sourceLayout->addWidget(m_txtFile, 1);
    sourceLayout->addWidget(cmdBrowse);

    auto* fraInfo = new QGroupBox(QStringLiteral("信息"), this);
    m_lbl = new QLabel(fraInfo);
    m_lbl->setObjectName(QStringLiteral("lbl"));
    (new QVBoxLayout(fraInfo))->addWidget(m_lbl);

    auto* cmdSave = new QPushButton(QStringLiteral("提取(&S)"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setDefault(true);
    auto* cmdRefresh = new QPushButton(QStringLiteral("刷新(&R)"), this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    auto* cmdCancel = new QPushButton(QStringLiteral("关闭(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    m_mnuMenu = new QMenu(this);
    m_mnuMenu->setObjectName(QStringLiteral("mnuMenu"));
    QAction* mnuGetIcon = m_mnuMenu->addAction(QStringLiteral("提取图标..."));
    mnuGetIcon->setObjectName(QStringLiteral("mnuGetIcon"));
    QFont bold = mnuGetIcon->font();
    bold.setBold(true);
    mnuGetIcon->setFont(bold);
    m_mnuMenu->setDefaultAction(mnuGetIcon);
    QAction* mnuGetAllIcon = m_mnuMenu->addAction(QStringLiteral("提取全部图标(当前页)..."));
    mnuGetAllIcon->setObjectName(QStringLiteral("mnuGetAllIcon"));
    // The default shows the menu modally at the given global point and returns when it closes.
    popUpMenu = [](QMenu* menu, const QPoint& at) { menu->exec(at); };

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdRefresh);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(fraSource);
    right->addWidget(fraInfo, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(fraIcons);
    top->addLayout(right, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);

    // Each change of page redraws the boxes; drawPage blocks this signal while it resets the
    // range, so it is not called again from within itself.
    connect(m_hsbIcons, &QScrollBar::valueChanged, this, &GetIconWindow::drawPage);
    connect(cmdRefresh, &QPushButton::clicked, this, &GetIconWindow::refresh);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdSave, &QPushButton::clicked, this,
            [this, cmdSave] { showMenu(cmdSave->mapToGlobal(QPoint(0, cmdSave->height()))); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] {
        common::FileDialogRequest request;
        request.title = QStringLiteral("打开文件");
        request.filter = QStringLiteral("*.exe;*.dll;*.ocx;*.icl;*.ico|*.exe;*.dll;*.ocx;*.icl;*.ico");
        const QString path = m_prompts.openFileName(request);
        // An empty answer means the dialog was cancelled; the current source and page stay.
        if (path.isEmpty())
            return;
        setSource(path);
        // A new source always starts on its first page.
        m_hsbIcons->setValue(0);
        refresh();
    });
    connect(mnuGetIcon, &QAction::triggered, this, [this] { saveIcon(m_currentBox); });
    connect(mnuGetAllIcon, &QAction::triggered, this, &GetIconWindow::savePage);

    setSource(source);
    refresh();
    setFixedSize(sizeHint());
}

// The box shows the name readably; the path itself is kept for reading and saving.
void GetIconWindow::setSource(const QString& path) {
    m_source = path;
    m_txtFile->setText(common::shownText(path));
}

GetIconWindow::~GetIconWindow() = default;

int GetIconWindow::page() const {
    return m_hsbIcons->value();
}

void GetIconWindow::refresh() {
    // An empty source gives no file; a source IconFile::open rejects also leaves m_file null, and
    // drawPage then reports that the file holds no icons because the source line is not empty.
    m_file = m_source.isEmpty() ? nullptr : IconFile::open(m_source);
    drawPage();
}

void GetIconWindow::drawPage() {
    const int count = iconCount();
    if (count == 0) {
        // The line is empty only when there is no source, so no message is shown in that case.
        m_lbl->setText(m_txtFile->text().isEmpty() ? QString() : QStringLiteral("这个文件不包含图标"));
        m_hsbIcons->setRange(0, 0);
        m_hsbIcons->setEnabled(false);
        // Every box is cleared and repainted so icons of the previous file disappear.
        for (IconBox* box : m_boxes) {
            box->icon = QImage();
            box->update();
        }
        return;
    }
    m_lbl->setText(QStringLiteral("这个文件共%1个图标.\n双击图标以保存文件.").arg(count));
    // Rounds up: 20 icons give one page and a range of 0..0; 21 icons give two pages and a range
    // of 0..1.
    const int pages = (count + kBoxes - 1) / kBoxes;
    {
        // setRange may clamp the value and emit valueChanged, which would re-enter drawPage; the
        // blocker ends before the loop reads the page.
        const QSignalBlocker block(m_hsbIcons);
        m_hsbIcons->setRange(0, pages - 1);
    }
    m_hsbIcons->setEnabled(count > kBoxes);
    // Page 2 starts at icon 40 and shows icons 40 to 59.
    const int first = page() * kBoxes;
    for (int b = 0; b < kBoxes; ++b) {
        // Boxes past the last icon stay empty; a group whose data is damaged comes back empty and
        // leaves its box blank as well.
        const std::optional<IconGroup> group = first + b < count ? m_file->group(first + b) : std::nullopt;
        m_boxes[b]->icon = group ? iconPicture(*group, kIconSize) : QImage();
        m_boxes[b]->update();
    }
}

void GetIconWindow::boxClicked(int box) {
    m_currentBox = box;
}

void GetIconWindow::boxFocus(int box, bool in) {
    // The focus callback only records the state on the box; the colour follows on its next paint.
    m_boxes[box]->focused = in;
    m_boxes[box]->update();
}

void GetIconWindow::showMenu(const QPoint& at) {
    popUpMenu(m_mnuMenu, at);
}

QImage GetIconWindow::boxPicture(int box) const {
    // A 41 × 41 picture on white with the icon at the top left; this, not the icon's own images,
    // is what a BMP save writes.
    return m_boxes[box]->picture(Qt::white);
}

// The index combines the page with the box: box 3 on page 1 is icon 23. The group is read again
// from m_file rather than taken from the box, so a .ico save keeps every image of the group
// unchanged.
void GetIconWindow::saveIcon(int box) {
    const int index = page() * kBoxes + box;
    // Clicks on boxes past the last icon, or with no file open, do nothing.
    if (!m_file || index >= iconCount())
        return;
    const std::optional<IconGroup> group = m_file->group(index);
    if (!group) {
        m_prompts.message(QStringLiteral("错误"), QStringLiteral("保存图标失败!\r\n这个图标的数据已损坏"),
                          common::MessageIcon::Critical);
        return;
    }
    common::FileDialogRequest request;
    request.title = kSaveTitle;
    request.initialPath = m_source + QStringLiteral(".ico");
    request.filter = QStringLiteral("图标文件 (*.ico)|*.ico|位图文件 (*.bmp)|*.bmp");
    request.defaultSuffix = QStringLiteral("ico");
    const QString target = m_prompts.saveFileName(request);
    if (target.isEmpty())
        return;
    // The test ignores case: "a.BMP" saves a bitmap, while any other name, even "a.png", gets the
    // .ico bytes.
    const bool asIcon = !target.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive);
    const QByteArray bytes = asIcon ? icoFileBytes(*group) : bmpBytes(boxPicture(box));
    QString error;
    history::CommandRecord record(QStringLiteral("提取图标"));
    // The write runs inside recordedMaking with the target and the source, under a command record
    // named 提取图标; error is filled by writeFileAtomically when it fails.
    if (history::recordedMaking(record, target, m_source,
                                [&] { return common::writeFileAtomically(target, bytes, &error); }))
        m_prompts.message(kSaveTitle, QStringLiteral("保存成功!"), common::MessageIcon::Information);
    else
        m_prompts.message(QStringLiteral("错误"), QStringLiteral("保存图标失败!\r\n") + error,
                          common::MessageIcon::Critical);
}

// Only the icons of the page shown when the command is chosen are saved, into one existing folder;
// nothing happens without a file, with no icons, or when the folder choice is cancelled.
void GetIconWindow::savePage() {
    if (!m_file || iconCount() == 0)
        return;
    const QString folder = common::chooseExistingFolder(m_prompts, QString());
    if (folder.isEmpty())
        return;
    // The job works on copies of the path, the folder and the first index, so switching source or
    // page while it runs does not change what it saves.
    const QString source = m_source;
    // A page of a large library takes a while: it is saved beside the window, which waits for
    // it; the box's 取消 stops it before the next icon.
    auto failures = std::make_shared<QStringList>();
    // The job is registered with the parent's top-level window, or with this dialog when it has no
    // parent.
    QWidget* owner = parentWidget() ? parentWidget()->window() : this;
    m_job = core::runWindowJob(
        {core::windowJobs(owner), m_progress, m_prompts, platform::systemFileSystem()}, *this,
        [source, folder, first = page() * kBoxes, failures](core::JobContext& job) {
            // A reader of its own: the window's may be read for its boxes meanwhile.
            const std::unique_ptr<IconFile> file = IconFile::open(source);
            if (!file)
                return;
            job.progress.show(QStringLiteral("正在提取 ") + common::shownText(source) +
                                  QStringLiteral(" 所有的包含图标..."),
                              QStringLiteral("图标提取"));
            const QString base = QFileInfo(source).completeBaseName();
            history::CommandRecord record(QStringLiteral("提取图标"));
            // The loop stops after twenty icons, at the end of the file, or on cancel, which is
            // checked before each icon.
            for (int b = 0; b < kBoxes && first + b < file->count() && !job.isCancelled(); ++b) {
                // Files are named by the icon's number in the file, so the pages never
                // overwrite each other.
                const QString target = platform::joinPath(folder, base + QString::number(first + b + 1) +
                                                                      QStringLiteral(".ico"));
                const std::optional<IconGroup> group = file->group(first + b);
                if (!group) {
                    *failures << common::shownText(target) + QStringLiteral(": 这个图标的数据已损坏");
                    continue;
                }
                // An existing file or folder of that name asks first: Cancel stops the rest of the
                // page, No (the default) skips this icon, and Yes writes over it.
                if (job.fileSystem.fileExists(target) || job.fileSystem.folderExists(target)) {
                    const common::MessageAnswer answer =
                        job.prompts.question(QStringLiteral("图标提取"),
                                             QStringLiteral("文件 ") + common::shownText(target) +
                                                 QStringLiteral(" 已存在，要替换它吗?"),
                                             common::MessageIcon::Question,
                                             common::MessageButtons::YesNoCancel, common::MessageAnswer::No);
                    if (answer == common::MessageAnswer::Cancel)
                        break;
                    if (answer != common::MessageAnswer::Yes)
                        continue;
                }
                QString error;
                if (!history::recordedMaking(record, target, source, [&] {
                        return common::writeFileAtomically(target, icoFileBytes(*group), &error);
                    }))
                    *failures << common::shownText(target) + QStringLiteral(": ") + error;
            }
            // Both the normal end and a Cancel answer reach this line; when the file cannot be
            // opened the box was never shown.
            job.progress.close();
        },
        [this, failures](bool) {
            if (!failures->isEmpty())
                m_prompts.message(QStringLiteral("错误"),
                                  QStringLiteral("保存图标失败!\r\n") +
                                      failures->join(QStringLiteral("\r\n")),
                                  common::MessageIcon::Critical);
        },
        this);
}

// Both Escape and 关闭 come here: a running page save is cancelled and the window stays open, so a
// second reject is needed to close it.
void GetIconWindow::reject() {
    // m_job is a QPointer, so it reads as null once the job object has been destroyed.
    if (m_job && !m_job->isFinished()) {
        m_job->cancel();
        return;
    }
    QDialog::reject();
}

} // namespace pw::tools
