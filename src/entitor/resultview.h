#pragma once

#include <QPlainTextEdit>

namespace entitor {

// The read-only result box. A conversion result is one line of up to tens of millions of
// characters, and laying out a single line that long stalls the window for minutes, so the view
// shows it in blocks broken after a reference. The breaks exist only on screen: result() and
// anything copied from the box are the unbroken text.
class ResultView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ResultView(QWidget *parent = nullptr);

    void setResult(const QString &text);
    const QString &result() const { return m_result; }

protected:
    QMimeData *createMimeDataFromSelection() const override;

private:
    QString m_result;
};

} // namespace entitor
