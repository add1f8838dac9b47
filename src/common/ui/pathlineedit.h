#pragma once

#include <QLineEdit>

namespace pw::common {

// A box that holds a path: while it does not have the focus and the path is wider than the
// box, it shows the path's start and end with "…" between them, so that both the root and the
// folder itself stay in sight (a plain box shows only the end), and its tool tip shows the
// whole path. With the focus it is a plain box: the text typed and the cursor as ever. The
// text itself, which the screen readers read, is always the whole path.
class PathLineEdit : public QLineEdit {
    Q_OBJECT
    // What the box shows now: the text, or the text elided in the middle.
    Q_PROPERTY(QString shownText READ shownText)
public:
    explicit PathLineEdit(QWidget* parent = nullptr);

    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect textRoom() const;
    bool elides() const;
    void updateToolTip();
};

} // namespace pw::common
