#pragma once

#include <QLabel>
#include <QPixmap>

namespace velmar::widgets {

// A picture that acts as a button: it swaps to its second picture while the
// mouse is over it and reports clicks.
class TPictureButton : public QLabel {
    Q_OBJECT
public:
    explicit TPictureButton(QWidget *parent = nullptr);
    void setPictures(const QPixmap &normal, const QPixmap &hot);
    void click() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap normal_;
    QPixmap hot_;
};

} // namespace velmar::widgets
