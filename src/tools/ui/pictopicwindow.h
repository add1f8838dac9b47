#pragma once

#include "tools/pictureconversion.h"

#include <QDialog>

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
}

namespace pw::tools {

// frmPicToPic: one picture shown and saved in one of eleven formats.
class PicToPicWindow : public QDialog {
    Q_OBJECT
public:
    PicToPicWindow(common::UserPrompts& prompts, const core::LogWriter& log, QWidget* owner = nullptr);
    ~PicToPicWindow() override;

    // Puts the path into the source box, which loads and shows the picture.
    void setSource(const QString& path);
    ConversionOptions options() const;

private:
    void sourceChanged(const QString& path);
    void formatChosen(int row);
    void convert();

    common::UserPrompts& m_prompts;
    const core::LogWriter& m_log;
    std::unique_ptr<Picture> m_picture;
    QString m_source;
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
