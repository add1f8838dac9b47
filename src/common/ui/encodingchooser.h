#pragma once

#include "common/codepage.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;

namespace pw::common {

// Says which encoding a document on show was read in ("编码: GB18030") and offers the others
// to read it again in: the guess cannot tell Big5 from GB18030, the user can.
class EncodingChooser : public QWidget {
    Q_OBJECT
public:
    explicit EncodingChooser(const CodePage& locale, QWidget* parent = nullptr);

    // The encoding the document on show was read in; none when no document is shown.
    void showEncoding(const std::optional<CodePage>& encoding);
    // The one picked in the box; none while the box says "自动检测".
    std::optional<CodePage> chosen() const;
    // Back to "自动检测", for another document.
    void reset();

    QLabel* label() const { return m_label; }
    QComboBox* box() const { return m_box; }

signals:
    // The user picked another encoding: the document is to be read again.
    void reloadRequested();

private:
    QList<CodePage> m_choices;
    QLabel* m_label = nullptr;
    QComboBox* m_box = nullptr;
    bool m_resetting = false;
};

} // namespace pw::common
