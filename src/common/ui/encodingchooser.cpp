/*
 * A row with a label naming the encoding a document was read in, and a combo box of encodings to
 * read it again in. Entry 0 of the box is "自动检测" and entry i + 1 is m_choices[i]. chosen() relies
 * on that offset. Changes the user makes emit reloadRequested; reset() moves back to entry 0
 * without emitting it.
 */
#include "encodingchooser.h"

#include "common/documentencoding.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace pw::common {

EncodingChooser::EncodingChooser(const CodePage& locale, QWidget* parent)
    : QWidget(parent), m_choices(documentEncodingChoices(locale)) {
    setObjectName(QStringLiteral("EncodingChooser"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblEncoding"));
    auto* caption = new QLabel(QStringLiteral("重新读取为:"), this);
    m_box = new QComboBox(this);
    m_box->setObjectName(QStringLiteral("cboEncoding"));
    m_box->setAccessibleName(QStringLiteral("重新读取的编码"));
    caption->setBuddy(m_box);
    m_box->addItem(QStringLiteral("自动检测"));
    for (const CodePage& choice : m_choices) {
        QString text = QString::fromLatin1(choice.name());
        // Marks the locale's own code page as the system's, except when the locale is UTF-8.
        if (choice.name() == locale.name() && !locale.isUtf8())
            text += QStringLiteral(" (系统)");
        m_box->addItem(text);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_label);
    row->addStretch();
    row->addWidget(caption);
    row->addWidget(m_box);
    showEncoding(std::nullopt);
    // Fires on every index change, including ones made in code. Only reset() holds it back,
    // through m_resetting.
    connect(m_box, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_resetting)
            emit reloadRequested();
    });
}

void EncodingChooser::showEncoding(const std::optional<CodePage>& encoding) {
    m_label->setText(encoding ? documentEncodingText(*encoding) : QStringLiteral("编码: -"));
}

std::optional<CodePage> EncodingChooser::chosen() const {
    const int index = m_box->currentIndex();
    // Index -1 (an empty box) and 0 ("自动检测") both give none; the upper check guards against items
    // added outside this class.
    if (index <= 0 || index > m_choices.size())
        return std::nullopt;
    return m_choices[index - 1];
}

void EncodingChooser::reset() {
    // setCurrentIndex emits currentIndexChanged at once, while the flag is still set, so no reload
    // is asked for.
    m_resetting = true;
    m_box->setCurrentIndex(0);
    m_resetting = false;
}

} // namespace pw::common
