#pragma once

#include <QByteArray>
#include <QPlainTextEdit>

namespace entitor {

// The read-only result box, holding a conversion result (ASCII). A result is one line of up to
// tens of millions of characters, and laying out a single line that long stalls the window for
// minutes, so the view shows it in blocks broken after a reference. The breaks exist only on
// screen: result() and anything copied from the box are the unbroken text.
class ResultView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ResultView(QWidget* parent = nullptr);

    void setResult(const QByteArray& ascii);
    const QByteArray& result() const { return m_result; }
    QString resultText() const { return QString::fromLatin1(m_result); }

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    QByteArray m_result;
};

} // namespace entitor
