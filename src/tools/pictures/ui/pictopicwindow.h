#pragma once

#include "core/jobs/job.h"
#include "tools/pictures/pictureconversion.h"
#include "tools/ui/toolwindowsupport.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

namespace pw::common {
class UserPrompts;
}
namespace pw::core {
class LogWriter;
class ProgressBox;
} // namespace pw::core

namespace pw::tools {

// frmPicToPic: one picture shown and saved in one of eleven formats.
class PicToPicWindow : public JobToolWindow {
    Q_OBJECT
public:
    PicToPicWindow(common::UserPrompts& prompts, core::ProgressBox& box, const core::LogWriter& log,
                   QWidget* owner = nullptr);
    ~PicToPicWindow() override;

    // Puts the path into the source box, which loads and shows the picture.
    void setSource(const QString& path);
    ConversionOptions options() const;
    // While a conversion works, cancels it and keeps the window.
    void reject() override;

private:
    void finishConversion(bool loaded, bool saved, const QString& error);
    void sourceChanged(const QString& path);
    void formatChosen(int row);
    void convert();

    common::UserPrompts& m_prompts;
    core::ProgressBox& m_box;
    const core::LogWriter& m_log;
    QString m_source;              // the picture's path; the box shows it readably
    QPointer<core::Job> m_loading; // the picture shown, while it loads
    QLineEdit* m_txtFile = nullptr;
    QComboBox* m_comboFormat = nullptr;
    QGroupBox* m_frameTIFF = nullptr;
    QGroupBox* m_frameJPEG = nullptr;
    QRadioButton* m_tiffOption[5] = {};
    QScrollBar* m_hscrollValue = nullptr;
    QLabel* m_labelValue = nullptr;
    QLabel* m_imageView = nullptr;
};

} // namespace pw::tools
